// The catalogue page. The data is parsed once from the JSON blocks above and held by
// columns; only what is on screen is in the document (the files table draws the rows in
// view, the tree the branches that are open). Stored texts only ever become text nodes and
// attribute values, never markup.
'use strict';
(() => {
  const byId = (id) => document.getElementById(id);

  function readBlock(id) {
    const element = byId(id);
    const value = JSON.parse(element.textContent);
    element.textContent = '';  // parsed: the text is not needed again
    return value;
  }

  function element(name, className, text) {
    const made = document.createElement(name);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  const grouped = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  const plural = (n, one, many) => grouped(n) + ' ' + (n === 1 ? one : many);
  const two = (n) => (n < 10 ? '0' : '') + n;

  // A date as the export gives it: the packed DOS date, year from 1980.
  function dateText(date) {
    return (1980 + (date >> 9)) + '-' + two((date >> 5) & 15) + '-' + two(date & 31);
  }
  // A stamp as the export gives it: the date in the high half, the time in the low.
  function stampText(stamp) {
    const time = stamp % 65536;
    return dateText(Math.floor(stamp / 65536)) + ' ' + two(time >> 11) + ':' +
        two((time >> 5) & 63) + ':' + two((time & 31) * 2);
  }

  const NONE = -1;  // no date: none stored, or none that is real

  const head = readBlock('head-data');
  const flat = readBlock('rows-data');
  const totals = readBlock('totals-data');

  // --- The rows, by columns -----------------------------------------------------------------
  const at = {};
  head.fields.forEach((name, i) => { at[name] = i; });
  const stride = head.fields.length;
  const count = flat.length / stride;
  const data = {
    record: new Float64Array(count),
    directory: new Int32Array(count),
    name: new Array(count),
    status: new Uint8Array(count),
    fileSize: new Float64Array(count),
    compressedSize: new Float64Array(count),
    fileTime: new Float64Array(count),
    archiveTime: new Float64Array(count),
    expiry: new Float64Array(count),
    description: new Array(count),
  };
  // A directory comes as its text the first time and as its number after that; a text that
  // comes again (the export's table was full) is the same directory.
  const directoryTexts = [];
  const directoryNumbers = new Map();
  const orNone = (value) => (value === null ? NONE : value);
  for (let i = 0, p = 0; i < count; i++, p += stride) {
    let directory = flat[p + at.directory];
    if (typeof directory === 'string') {
      let number = directoryNumbers.get(directory);
      if (number === undefined) {
        number = directoryTexts.length;
        directoryTexts.push(directory);
        directoryNumbers.set(directory, number);
      }
      directory = number;
    }
    data.directory[i] = directory;
    data.record[i] = flat[p + at.record];
    data.name[i] = flat[p + at.name];
    data.status[i] = flat[p + at.status];
    data.fileSize[i] = flat[p + at.file_size];
    data.compressedSize[i] = flat[p + at.compressed_size];
    data.fileTime[i] = orNone(flat[p + at.file_time]);
    data.archiveTime[i] = orNone(flat[p + at.archive_time]);
    data.expiry[i] = orNone(flat[p + at.expiry_date]);
    data.description[i] = flat[p + at.description];
  }
  flat.length = 0;

  // --- The directory tree ---------------------------------------------------------------------
  // A node's key is a directory text; its parent's is the longest start of it that ends in a
  // backslash. So a node's subtree holds exactly the directories that begin with its text,
  // those that a listing with /S from it shows.
  const nodes = [];
  const nodeByKey = new Map();
  function makeNode(key, parent, label) {
    const node = {
      id: nodes.length, key, label, parent, children: [], depth: parent ? parent.depth + 1 : 0,
      ownFiles: 0, ownBytes: 0, allFiles: 0, allBytes: 0, size: 1, first: 0,
      open: false, element: null,
    };
    nodes.push(node);
    if (parent) parent.children.push(node);
    return node;
  }
  const root = makeNode(null, null, 'All directories');
  function nodeFor(key) {
    let node = nodeByKey.get(key);
    if (node) return node;
    const end = key.endsWith('\\') ? key.length - 1 : key.length;
    const cut = end > 0 ? key.lastIndexOf('\\', end - 1) : -1;
    const parent = cut >= 0 ? nodeFor(key.slice(0, cut + 1)) : root;
    node = makeNode(key, parent, cut >= 0 ? key.slice(cut + 1, end) : key);
    nodeByKey.set(key, node);
    return node;
  }
  const directoryNodes = directoryTexts.map(nodeFor);
  for (let i = 0; i < count; i++) {
    const node = directoryNodes[data.directory[i]];
    node.ownFiles++;
    node.ownBytes += data.fileSize[i];
  }
  // A parent is made before its children: backwards, every node is done before its parent.
  for (const node of nodes) {
    node.allFiles = node.ownFiles;
    node.allBytes = node.ownBytes;
  }
  for (let n = nodes.length - 1; n > 0; n--) {
    const node = nodes[n];
    node.parent.allFiles += node.allFiles;
    node.parent.allBytes += node.allBytes;
    node.parent.size += node.size;
  }
  // Numbered in depth-first order: a subtree is the numbers from its node's on, its size long.
  for (const node of nodes) {
    let next = node.first + 1;
    for (const child of node.children) {
      child.first = next;
      next += child.size;
    }
  }
  const directoryFirst = Int32Array.from(directoryNodes, (node) => node.first);

  const labelOf = (node) => node.label || node.key || '(no directory)';
  const byName = (a, b) => {
    const x = labelOf(a).toLowerCase();
    const y = labelOf(b).toLowerCase();
    return x < y ? -1 : x > y ? 1 : a.id - b.id;
  };
  const bySize = (a, b) => b.allBytes - a.allBytes || byName(a, b);

  const treeElement = byId('tree');
  let chosen = root;
  let focused = root;

  function countsOf(node) {
    const counts = element('span', 'counts');
    const own = element('span', 'own');
    own.append(element('span', 'own-files', grouped(node.ownFiles)),
        node.ownFiles === 1 ? ' file, ' : ' files, ',
        element('span', 'own-bytes', grouped(node.ownBytes)), ' bytes');
    const all = element('span', 'all');
    all.append('in all ', element('span', 'all-files', grouped(node.allFiles)),
        node.allFiles === 1 ? ' file, ' : ' files, ',
        element('span', 'all-bytes', grouped(node.allBytes)), ' bytes');
    // All directories together have no files of their own.
    if (node === root) own.hidden = true;
    counts.append(own, all);
    return counts;
  }

  function renderItem(node) {
    const item = element('li', 'tree-item');
    item.setAttribute('role', 'treeitem');
    item.id = 'directory-' + node.id;
    item.dataset.node = node.id;
    item.setAttribute('aria-level', node.depth + 1);
    item.setAttribute('aria-selected', node === chosen);
    item.tabIndex = node === focused ? 0 : -1;
    const row = element('div', 'tree-row');
    row.id = 'directory-row-' + node.id;
    item.setAttribute('aria-labelledby', row.id);
    const toggle = element('span', 'toggle');
    toggle.setAttribute('aria-hidden', 'true');
    const name = element('span', 'directory-name', labelOf(node));
    if (node.key !== null) name.title = node.key;
    row.append(toggle, name, countsOf(node));
    item.append(row);
    node.element = item;
    showOpen(node);
    return item;
  }

  function renderGroup(node) {
    const group = element('ul', 'tree-group');
    group.setAttribute('role', 'group');
    for (const child of node.children) group.append(renderItem(child));
    return group;
  }

  function showOpen(node) {
    const item = node.element;
    if (!item || node.children.length === 0) return;
    item.setAttribute('aria-expanded', node.open);
    let group = item.querySelector(':scope > .tree-group');
    if (node.open && !group) {
      item.append(renderGroup(node));
    } else if (!node.open && group) {
      group.remove();
      group = null;
    }
  }

  function setOpen(node, open) {
    node.open = open;
    if (!open && focused !== node && isBelow(focused, node)) focusNode(node);
    showOpen(node);
  }

  function isBelow(node, ancestor) {
    for (let n = node.parent; n; n = n.parent) if (n === ancestor) return true;
    return false;
  }

  function renderTree() {
    for (const node of nodes) node.element = null;
    treeElement.replaceChildren(renderItem(root));
  }

  function sortTree(order) {
    const compare = order === 'size' ? bySize : byName;
    for (const node of nodes) node.children.sort(compare);
    const hadFocus = treeElement.contains(document.activeElement);
    renderTree();
    if (hadFocus) focusNode(focused);
  }

  function focusNode(node) {
    if (focused.element) focused.element.tabIndex = -1;
    focused = node;
    if (node.element) {
      node.element.tabIndex = 0;
      node.element.focus();
    }
  }

  function choose(node) {
    if (chosen.element) chosen.element.setAttribute('aria-selected', 'false');
    chosen = node;
    if (node.element) node.element.setAttribute('aria-selected', 'true');
    showFiles();
  }

  // Opens the branches down to the node, then makes it the chosen one.
  function reveal(node) {
    for (let n = node.parent; n; n = n.parent) n.open = true;
    renderTree();
    choose(node);
    focusNode(node);
    node.element.scrollIntoView({block: 'nearest'});
  }

  treeElement.addEventListener('click', (event) => {
    const item = event.target.closest('[role="treeitem"]');
    if (!item) return;
    const node = nodes[Number(item.dataset.node)];
    if (event.target.closest('.toggle')) {
      setOpen(node, !node.open);
    } else {
      choose(node);
    }
    focusNode(node);
  });

  treeElement.addEventListener('keydown', (event) => {
    const item = event.target.closest('[role="treeitem"]');
    if (!item || event.altKey || event.ctrlKey || event.metaKey) return;
    const node = nodes[Number(item.dataset.node)];
    // Closed branches have no items in the document: these are the visible ones.
    const items = Array.from(treeElement.querySelectorAll('[role="treeitem"]'));
    const here = items.indexOf(item);
    const focusItem = (target) => focusNode(nodes[Number(target.dataset.node)]);
    switch (event.key) {
      case 'ArrowDown': focusItem(items[Math.min(here + 1, items.length - 1)]); break;
      case 'ArrowUp': focusItem(items[Math.max(here - 1, 0)]); break;
      case 'Home': focusItem(items[0]); break;
      case 'End': focusItem(items[items.length - 1]); break;
      case 'ArrowRight':
        if (node.children.length > 0 && !node.open) setOpen(node, true);
        else if (node.children.length > 0) focusNode(node.children[0]);
        break;
      case 'ArrowLeft':
        if (node.children.length > 0 && node.open) setOpen(node, false);
        else if (node.parent) focusNode(node.parent);
        break;
      case 'Enter':
      case ' ':
        choose(node);
        break;
      default:
        return;
    }
    event.preventDefault();
  });

  byId('tree-order').addEventListener('change', (event) => sortTree(event.target.value));
  byId('open-all').addEventListener('click', () => {
    for (const node of nodes) node.open = true;
    renderTree();
  });
  byId('close-all').addEventListener('click', () => {
    for (const node of nodes) node.open = node === root;
    if (focused !== root && focused.parent !== root) focused = root;
    renderTree();
  });

  // --- The files table --------------------------------------------------------------------------
  const statusNames = head.status_names;
  const dateColumn = (key, label, values, show) => ({
    key, label, numeric: true, value: (i) => values[i],
    text: (i) => (values[i] === NONE ? '' : show(values[i])),
  });
  const columns = [
    {key: 'record', label: 'Record', numeric: true, value: (i) => data.record[i],
      text: (i) => String(data.record[i])},
    {key: 'name', label: 'Name', text: (i) => data.name[i]},
    {key: 'directory', label: 'Directory', text: (i) => directoryTexts[data.directory[i]]},
    {key: 'file_size', label: 'Size', numeric: true, value: (i) => data.fileSize[i],
      text: (i) => grouped(data.fileSize[i])},
    {key: 'compressed_size', label: 'Compressed', numeric: true,
      value: (i) => data.compressedSize[i], text: (i) => grouped(data.compressedSize[i])},
    dateColumn('file_time', 'File date', data.fileTime, stampText),
    dateColumn('archive_time', 'Archived', data.archiveTime, stampText),
    dateColumn('expiry_date', 'Expires', data.expiry, dateText),
    {key: 'status', label: 'Status', text: (i) => statusNames[data.status[i]]},
    {key: 'description', label: 'Description', text: (i) => data.description[i]},
  ];

  const table = byId('files');
  const tbody = table.tBodies[0];
  const scroller = byId('files-scroll');
  const subtreeBox = byId('subtree');
  const filterBox = byId('filter');
  const summary = byId('files-summary');
  const statusBoxes = [];
  let sortColumn = null;  // null: the order of the file index
  let descending = false;
  let shown = new Uint32Array(0);
  let shownBytes = 0;
  let printing = false;

  const headerRow = table.tHead.rows[0];
  columns.forEach((column) => {
    const cell = element('th', 'column-' + column.key + (column.numeric ? ' number' : ''));
    cell.scope = 'col';
    cell.setAttribute('aria-sort', 'none');
    const button = element('button', 'sort', column.label);
    button.type = 'button';
    button.addEventListener('click', () => {
      descending = sortColumn === column ? !descending : false;
      sortColumn = column;
      for (const other of headerRow.cells) other.setAttribute('aria-sort', 'none');
      cell.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
      showFiles();
    });
    cell.append(button);
    column.header = cell;
    headerRow.append(cell);
  });

  const statusFilter = byId('status-filter');
  statusNames.forEach((name, s) => {
    const label = element('label', 'status-choice');
    const box = element('input');
    box.type = 'checkbox';
    box.checked = true;
    box.addEventListener('change', showFiles);
    const text = element('span', 'status', name);
    text.dataset.status = name;
    label.append(box, ' ', text);
    statusFilter.append(label);
    statusBoxes[s] = box;
  });

  function filterPattern() {
    const text = filterBox.value;
    if (text === '') return null;
    return new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'iu');
  }

  function selectRows() {
    const low = chosen.first;
    // All directories have no files of their own: they always show the whole tree's.
    const whole = subtreeBox.checked || chosen === root;
    const high = whole ? chosen.first + chosen.size - 1 : chosen.first;
    const statusOn = statusBoxes.map((box) => box.checked);
    const pattern = filterPattern();
    const rows = new Uint32Array(count);
    let m = 0;
    shownBytes = 0;
    for (let i = 0; i < count; i++) {
      const first = directoryFirst[data.directory[i]];
      if (first < low || first > high || !statusOn[data.status[i]]) continue;
      if (pattern && !pattern.test(data.name[i]) && !pattern.test(data.description[i])) continue;
      rows[m++] = i;
      shownBytes += data.fileSize[i];
    }
    return rows.slice(0, m);
  }

  // Ties stay in the order of the file index, in either direction.
  function sortRows(rows) {
    const m = rows.length;
    const keys = sortColumn.numeric ? new Float64Array(m) : new Array(m);
    for (let j = 0; j < m; j++) {
      keys[j] = sortColumn.numeric ? sortColumn.value(rows[j])
                                   : sortColumn.text(rows[j]).toLowerCase();
    }
    const order = new Uint32Array(m);
    for (let j = 0; j < m; j++) order[j] = j;
    const sign = descending ? -1 : 1;
    order.sort((a, b) => {
      const x = keys[a];
      const y = keys[b];
      return x < y ? -sign : x > y ? sign : a - b;
    });
    const sorted = new Uint32Array(m);
    for (let j = 0; j < m; j++) sorted[j] = rows[order[j]];
    return sorted;
  }

  function showFiles() {
    let rows = selectRows();
    if (sortColumn) rows = sortRows(rows);
    shown = rows;
    const where = chosen === root ? 'all directories' : chosen.key;
    byId('files-title').textContent = 'Files of ' + where +
        (subtreeBox.checked && chosen !== root ? ' and below' : '');
    summary.textContent = plural(rows.length, 'file', 'files') + ', ' +
        plural(shownBytes, 'byte', 'bytes') + ' shown.';
    table.setAttribute('aria-rowcount', rows.length + 1);
    scroller.scrollTop = 0;
    drawRows();
  }

  // Browsers stop growing an element not far above this many pixels; longer lists are drawn
  // to scale.
  const TALLEST = 15e6;
  const OVERSCAN = 8;
  const PRINTED_AT_MOST = 5000;
  let rowHeight = 0;
  const pool = [];

  function spacer(height) {
    const row = element('tr', 'spacer');
    row.setAttribute('aria-hidden', 'true');
    const cell = element('td');
    cell.colSpan = columns.length;
    cell.style.height = height + 'px';
    row.append(cell);
    return row;
  }

  function newRow() {
    const row = element('tr');
    for (const column of columns) {
      row.append(element('td', 'column-' + column.key + (column.numeric ? ' number' : '')));
    }
    return row;
  }

  // The rows in view are drawn into the same few elements again and again.
  function tableRow(k) {
    if (!pool[k]) pool[k] = newRow();
    return pool[k];
  }

  function fillRow(row, position) {
    const i = shown[position];
    row.setAttribute('aria-rowindex', position + 2);
    columns.forEach((column, c) => {
      const cell = row.cells[c];
      cell.textContent = column.text(i);
      if (column.key === 'status') cell.dataset.status = cell.textContent;
    });
    return row;
  }

  function measureRow() {
    const row = fillRow(tableRow(0), 0);
    tbody.replaceChildren(row);
    rowHeight = row.getBoundingClientRect().height || 24;
  }

  function drawRows() {
    const m = shown.length;
    if (m === 0) {
      const empty = element('tr', 'empty');
      const cell = element('td', '', 'No files.');
      cell.colSpan = columns.length;
      empty.append(cell);
      tbody.replaceChildren(empty);
      return;
    }
    if (printing) {
      const rows = [];
      const last = Math.min(m, PRINTED_AT_MOST);
      for (let p = 0; p < last; p++) rows.push(fillRow(newRow(), p));
      tbody.replaceChildren(...rows);
      if (m > last) {
        const note = element('tr', 'note');
        const cell = element('td', '',
            'And ' + plural(m - last, 'file', 'files') + ' more: narrow the choice to print them.');
        cell.colSpan = columns.length;
        note.append(cell);
        tbody.append(note);
      }
      return;
    }
    if (!rowHeight) measureRow();
    const view = scroller.clientHeight;
    const inView = Math.ceil(view / rowHeight) + 1;
    const full = m * rowHeight;
    const height = Math.min(full, TALLEST);
    let first;
    let top;
    if (full <= TALLEST) {
      first = Math.max(0, Math.floor(scroller.scrollTop / rowHeight) - OVERSCAN);
      top = first * rowHeight;
    } else {
      // To scale: the place of the scroll bar says which row comes first.
      const fraction = scroller.scrollTop / Math.max(1, height - view);
      first = Math.min(m - 1, Math.round(fraction * Math.max(0, m - inView)));
      top = Math.max(0, Math.min(scroller.scrollTop, height - inView * rowHeight));
    }
    const last = Math.min(m, first + inView + 2 * OVERSCAN);
    const rows = [spacer(top)];
    for (let p = first; p < last; p++) rows.push(fillRow(tableRow(p - first), p));
    rows.push(spacer(Math.max(0, height - top - (last - first) * rowHeight)));
    tbody.replaceChildren(...rows);
  }

  let drawing = false;
  scroller.addEventListener('scroll', () => {
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(() => {
      drawing = false;
      drawRows();
    });
  });
  window.addEventListener('resize', () => drawRows());
  window.addEventListener('beforeprint', () => {
    printing = true;
    drawRows();
  });
  window.addEventListener('afterprint', () => {
    printing = false;
    drawRows();
  });
  subtreeBox.addEventListener('change', showFiles);
  let typing = 0;
  filterBox.addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(showFiles, 150);
  });

  // --- The head and the chart -----------------------------------------------------------------
  function fact(list, term, value) {
    list.append(element('dt', '', term), element('dd', '', value));
  }

  function showHead() {
    const facts = byId('facts');
    const byStatus = totals.by_status;
    const sum = (key) => byStatus.reduce((total, s) => total + s[key], 0);
    fact(facts, 'Folder', head.folder);
    fact(facts, 'Index set', head.id);
    fact(facts, 'Code page', head.code_page);
    fact(facts, 'Records', grouped(totals.rows) +
        (totals.records !== totals.rows ? ' of ' + grouped(totals.records) + ' in the file index'
                                        : ''));
    fact(facts, 'Total size', plural(sum('bytes'), 'byte', 'bytes'));
    fact(facts, 'Compressed', plural(sum('compressed'), 'byte', 'bytes'));
    fact(facts, 'Exported', head.exported_at.replace('T', ' '));
    const chosenBy = [];
    if (head.directory) chosenBy.push('directory ' + head.directory + (head.subtree ? ' and below' : ''));
    if (head.pattern) chosenBy.push('names ' + head.pattern);
    if (head.statuses) chosenBy.push('status ' + head.statuses);
    if (chosenBy.length > 0) fact(facts, 'Selection', chosenBy.join('; '));

    const body = byId('by-status').tBodies[0];
    byStatus.forEach((s, i) => {
      const row = element('tr');
      const name = element('th', 'status', statusNames[i]);
      name.scope = 'row';
      name.dataset.status = statusNames[i];
      row.append(name, element('td', 'number', grouped(s.files)),
          element('td', 'number', grouped(s.bytes)),
          element('td', 'number', grouped(s.compressed)));
      body.append(row);
    });
  }

  const CHART_BARS = 15;
  function showChart() {
    const chart = byId('chart');
    const largest = nodes.filter((node) => node.ownBytes > 0)
        .sort((a, b) => b.ownBytes - a.ownBytes || a.id - b.id).slice(0, CHART_BARS);
    const most = largest.length > 0 ? largest[0].ownBytes : 1;
    for (const node of largest) {
      const item = element('li', 'bar-item');
      const link = element('a', 'bar-name', node.key);
      link.href = '#directory-' + node.id;
      link.addEventListener('click', (event) => {
        event.preventDefault();
        reveal(node);
      });
      const bar = element('span', 'bar');
      bar.setAttribute('aria-hidden', 'true');
      const fill = element('span', 'bar-fill');
      fill.style.width = (100 * node.ownBytes / most).toFixed(2) + '%';
      bar.append(fill);
      item.append(link, bar, element('span', 'bar-value', plural(node.ownBytes, 'byte', 'bytes')));
      chart.append(item);
    }
  }

  // Open down to where the tree first branches: one drive alone says little.
  for (let node = root; node.children.length > 0; node = node.children[0]) {
    node.open = true;
    if (node.children.length > 1) break;
  }
  showHead();
  sortTree('name');
  showChart();
  showFiles();
  byId('loading').hidden = true;
  document.documentElement.dataset.ready = 'true';
  performance.mark('catalogue-ready');
})();
