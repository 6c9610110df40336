// The catalogue page. The data is parsed once from the JSON blocks above and held by
// columns; only what is on screen is in the document (the files table draws the rows in
// view, the tree the branches that are open). Stored texts only ever become text nodes and
// attribute values, never markup. The view (directory, statuses, filter, sort, units) lives in
// the address's fragment, so that a link or the browser's history brings it back.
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

  // --- Sizes: binary units, the exact bytes a hover or focus away, or exact throughout ------
  const UNITS = ['KiB', 'MiB', 'GiB', 'TiB', 'PiB'];
  let exactBytes = false;
  function humanSize(bytes) {
    let value = Math.abs(bytes);
    if (value < 1024) return bytes + ' B';
    let unit = -1;
    while (value >= 1024 && unit < UNITS.length - 1) {
      value /= 1024;
      unit++;
    }
    return (bytes < 0 ? '-' : '') + value.toFixed(1) + ' ' + UNITS[unit];
  }
  const exactText = (bytes) => plural(bytes, 'byte', 'bytes');
  const sizeText = (bytes) => (exactBytes ? exactText(bytes) : humanSize(bytes));
  // A size that shows its exact bytes on hover (title) and on focus (the style shows them).
  function sizeElement(bytes, focusable) {
    const made = element('span', 'size', sizeText(bytes));
    made.dataset.bytes = bytes;
    made.dataset.exact = exactText(bytes);
    made.title = exactText(bytes);
    if (focusable) made.tabIndex = 0;
    return made;
  }
  function showUnits() {
    for (const size of document.querySelectorAll('.size')) {
      size.textContent = sizeText(Number(size.dataset.bytes));
    }
  }

  // A date as the export gives it: the packed DOS date, year from 1980.
  const yearOf = (date) => 1980 + (date >> 9);
  function dateText(date) {
    return yearOf(date) + '-' + two((date >> 5) & 15) + '-' + two(date & 31);
  }
  // A stamp as the page holds it: the date in the high half, the time in the low.
  function clockText(stamp, between) {
    const time = stamp % 65536;
    return dateText(Math.floor(stamp / 65536)) + between + two(time >> 11) + ':' +
        two((time >> 5) & 63) + ':' + two((time & 31) * 2);
  }
  const stampText = (stamp) => clockText(stamp, ' ');

  const NONE = -1;  // no date: none stored, or none that is real

  const head = readBlock('head-data');
  const flat = readBlock('rows-data');
  const totals = readBlock('totals-data');
  const statusNames = head.status_names;
  const sources = head.sources;

  // --- The rows, by columns -----------------------------------------------------------------
  // Each row is a string: its numbers in the export's digits, then its name; a directory or
  // description met for the first time, and a name field's bytes after the name, follow it.
  const digitValue = new Int8Array(128).fill(-1);
  for (let d = 0; d < head.digits.length; d++) digitValue[head.digits.charCodeAt(d)] = d;
  const BASE = head.digits.length / 2;
  const numberAt = {};
  head.numbers.forEach((name, n) => { numberAt[name] = n; });
  const numbers = new Float64Array(head.numbers.length);
  const FLAGS = head.flags;
  const CODES = head.text_codes;
  const unzigzag = (z) => (z % 2 === 0 ? z / 2 : -(z + 1) / 2);

  const count = totals.rows;
  const data = {
    record: new Float64Array(count),
    source: new Uint16Array(count),
    flags: new Uint8Array(count),
    directory: new Int32Array(count),
    name: new Array(count),
    fileSize: new Float64Array(count),
    compressedSize: new Float64Array(count),
    fileKey: new Float64Array(count),
    archiveKey: new Float64Array(count),
    expiry: new Uint16Array(count),
    description: new Int32Array(count),
    tails: new Map(),
  };

  // A text column held as numbers into a list of its texts, each text once.
  function textColumn() {
    const texts = [];
    const numbersOf = new Map();
    const exported = [];  // the export's numbers to ours
    let last = 0;
    return {
      texts,
      take(code, next) {
        if (code === CODES.same_as_before) return last;
        if (code >= CODES.first_number) {
          last = exported[code - CODES.first_number];
          return last;
        }
        const text = next();
        let number = numbersOf.get(text);
        if (number === undefined) {
          number = texts.length;
          texts.push(text);
          numbersOf.set(text, number);
        }
        if (code === CODES.numbered_text) exported.push(number);
        last = number;
        return number;
      },
    };
  }
  const directories = textColumn();
  const descriptions = textColumn();
  const directoryTexts = directories.texts;
  const descriptionTexts = descriptions.texts;
  {
    let p = 0;
    const next = () => flat[p++];
    let record = -1;
    let fileKey = 0;
    let archiveKey = 0;
    for (let i = 0; i < count; i++) {
      const row = flat[p++];
      let at = 0;
      for (let n = 0; n < numbers.length; n++) {
        let value = 0;
        let scale = 1;
        for (;;) {
          const digit = digitValue[row.charCodeAt(at++)];
          if (digit < BASE) {
            value += digit * scale;
            break;
          }
          value += (digit - BASE) * scale;
          scale *= BASE;
        }
        numbers[n] = value;
      }
      const flags = numbers[numberAt.flags];
      data.flags[i] = flags % FLAGS.source_unit;
      data.source[i] = Math.floor(flags / FLAGS.source_unit);
      record += 1 + unzigzag(numbers[numberAt.record_gap]);
      data.record[i] = record;
      data.directory[i] = directories.take(numbers[numberAt.directory], next);
      data.fileSize[i] = unzigzag(numbers[numberAt.file_size]);
      data.compressedSize[i] = unzigzag(numbers[numberAt.compressed_size]);
      fileKey += unzigzag(numbers[numberAt.file_time]);
      archiveKey += unzigzag(numbers[numberAt.archive_time]);
      data.fileKey[i] = fileKey;
      data.archiveKey[i] = archiveKey;
      data.expiry[i] = numbers[numberAt.expiry_date];
      data.description[i] = descriptions.take(numbers[numberAt.description], next);
      data.name[i] = row.slice(at);
      if (flags & FLAGS.name_tail) data.tails.set(i, next());
    }
  }
  flat.length = 0;

  const statusOf = (i) => data.flags[i] & FLAGS.status;
  const isDeleted = (i) => (data.flags[i] & FLAGS.deleted) !== 0;
  const fileTime = (i) => (data.flags[i] & FLAGS.no_file_time ? NONE : data.fileKey[i]);
  const archiveTime = (i) => (data.flags[i] & FLAGS.no_archive_time ? NONE : data.archiveKey[i]);
  const expiryDate = (i) =>
    (data.expiry[i] === 0 || data.flags[i] & FLAGS.no_expiry_date ? NONE : data.expiry[i]);
  const directoryOf = (i) => directoryTexts[data.directory[i]];
  const descriptionOf = (i) => descriptionTexts[data.description[i]];
  // The kinds that the status boxes choose among, as the listing's status switches do: a file
  // both deleted and expired is chosen by Deleted and Expired together.
  const BOTH = 3;
  const kindOf = (i) => (statusOf(i) === 2 && isDeleted(i) ? BOTH : statusOf(i));

  // --- The directory tree ---------------------------------------------------------------------
  // A node's key is a directory text; its parent's is the longest start of it that ends in a
  // backslash. So a node's subtree holds exactly the directories that begin with its text,
  // those that a listing with /S from it shows. With several sources, each is the top of its
  // own tree.
  const nodes = [];
  function makeNode(key, parent, label, source) {
    const node = {
      id: nodes.length, key, label, parent, source, children: [],
      depth: parent ? parent.depth + 1 : 0,
      ownFiles: 0, ownBytes: 0, allFiles: 0, allBytes: 0, size: 1, first: 0,
      open: false, element: null,
    };
    nodes.push(node);
    if (parent) parent.children.push(node);
    return node;
  }
  const several = sources.length > 1;
  const root = makeNode(null, null, several ? 'All sources' : 'All directories', -1);
  const sourceNodes = sources.map((source, s) =>
    (several ? makeNode(null, root, source.name, s) : root));
  const nodeByKey = new Map();
  function nodeFor(source, key) {
    const lookup = source + '\n' + key;
    let node = nodeByKey.get(lookup);
    if (node) return node;
    const end = key.endsWith('\\') ? key.length - 1 : key.length;
    const cut = end > 0 ? key.lastIndexOf('\\', end - 1) : -1;
    const parent = cut >= 0 ? nodeFor(source, key.slice(0, cut + 1)) : sourceNodes[source];
    node = makeNode(key, parent, cut >= 0 ? key.slice(cut + 1, end) : key, source);
    nodeByKey.set(lookup, node);
    return node;
  }
  // Each row's node, by its source and directory.
  const rowNode = new Int32Array(count);
  {
    const byPair = new Map();
    for (let i = 0; i < count; i++) {
      const pair = data.directory[i] * sources.length + data.source[i];
      let node = byPair.get(pair);
      if (node === undefined) {
        node = nodeFor(data.source[i], directoryOf(i));
        byPair.set(pair, node);
      }
      rowNode[i] = node.id;
      node.ownFiles++;
      node.ownBytes += data.fileSize[i];
    }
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
  const rowFirst = Int32Array.from(rowNode, (id) => nodes[id].first);

  const labelOf = (node) => node.label || node.key || '(no directory)';
  const byName = (a, b) => {
    const x = labelOf(a).toLowerCase();
    const y = labelOf(b).toLowerCase();
    return x < y ? -1 : x > y ? 1 : a.id - b.id;
  };
  const bySize = (a, b) => b.allBytes - a.allBytes || byName(a, b);
  const whereText = (node) => (node === root ? labelOf(root).toLowerCase()
    : node.key === null ? labelOf(node) : (several ? sources[node.source].name + ' ' : '') + node.key);

  const treeElement = byId('tree');
  let chosen = root;
  let focused = root;

  function countsOf(node) {
    const counts = element('span', 'counts');
    const own = element('span', 'own');
    own.append(element('span', 'own-files', grouped(node.ownFiles)),
        node.ownFiles === 1 ? ' file, ' : ' files, ', sizeElement(node.ownBytes));
    own.lastChild.classList.add('own-bytes');
    const all = element('span', 'all');
    all.append('in all ', element('span', 'all-files', grouped(node.allFiles)),
        node.allFiles === 1 ? ' file, ' : ' files, ', sizeElement(node.allBytes));
    all.lastChild.classList.add('all-bytes');
    // The tops of trees have no files of their own.
    if (node.key === null) own.hidden = true;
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
    if (chosen === node) return;
    if (chosen.element) chosen.element.setAttribute('aria-selected', 'false');
    chosen = node;
    if (node.element) node.element.setAttribute('aria-selected', 'true');
    viewChanged();
  }

  // Opens the branches down to the node.
  function openTo(node) {
    for (let n = node.parent; n; n = n.parent) n.open = true;
    renderTree();
  }

  // Opens the branches down to the node, then makes it the chosen one.
  function reveal(node) {
    openTo(node);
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

  // --- Sort keys: texts ranked once over all rows, so that a sort compares numbers ----------
  function rankTexts(texts) {
    const lower = texts.map((text) => text.toLowerCase());
    const order = Array.from(lower.keys()).sort((a, b) =>
      (lower[a] < lower[b] ? -1 : lower[a] > lower[b] ? 1 : 0));
    const rank = new Float64Array(texts.length);
    let r = 0;
    order.forEach((t, k) => {
      if (k > 0 && lower[t] !== lower[order[k - 1]]) r++;
      rank[t] = r;
    });
    return rank;
  }
  // The names, each once, and each row's number among them: for sorting and the report.
  let names = null;
  function distinctNames() {
    if (names) return names;
    const numbers = new Map();
    const texts = [];
    const numbered = new Int32Array(count);
    for (let i = 0; i < count; i++) {
      let n = numbers.get(data.name[i]);
      if (n === undefined) {
        n = texts.length;
        texts.push(data.name[i]);
        numbers.set(data.name[i], n);
      }
      numbered[i] = n;
    }
    names = {texts, numbered};
    return names;
  }
  let nameRanks = null;
  function nameRank() {
    if (nameRanks) return nameRanks;
    const {texts, numbered} = distinctNames();
    const rank = rankTexts(texts);
    nameRanks = Float64Array.from(numbered, (n) => rank[n]);
    return nameRanks;
  }
  const ranked = (texts, numbersOf) => {
    let rank = null;
    return (i) => {
      if (!rank) rank = rankTexts(texts);
      return rank[numbersOf[i]];
    };
  };
  const statusRank = rankTexts(statusNames);

  // --- The files table --------------------------------------------------------------------------
  const dateColumn = (key, label, value, show) => ({
    key, label, numeric: true, value,
    text: (i) => (value(i) === NONE ? '' : show(value(i))),
  });
  const columns = [
    {key: 'record', label: 'Record', numeric: true, value: (i) => data.record[i],
      text: (i) => String(data.record[i])},
    {key: 'name', label: 'Name', value: (i) => nameRank()[i], text: (i) => data.name[i]},
    {key: 'directory', label: 'Directory', value: ranked(directoryTexts, data.directory),
      text: directoryOf},
    {key: 'file_size', label: 'Size', numeric: true, size: true, value: (i) => data.fileSize[i],
      text: (i) => sizeText(data.fileSize[i])},
    {key: 'compressed_size', label: 'Compressed', numeric: true, size: true,
      value: (i) => data.compressedSize[i], text: (i) => sizeText(data.compressedSize[i])},
    dateColumn('file_time', 'File date', fileTime, stampText),
    dateColumn('archive_time', 'Archived', archiveTime, stampText),
    dateColumn('expiry_date', 'Expires', expiryDate, dateText),
    {key: 'status', label: 'Status', value: (i) => statusRank[statusOf(i)],
      text: (i) => statusNames[statusOf(i)]},
    {key: 'description', label: 'Description', value: ranked(descriptionTexts, data.description),
      text: descriptionOf},
  ];
  const columnByKey = new Map(columns.map((column) => [column.key, column]));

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
  function showSort() {
    for (const column of columns) {
      column.header.setAttribute('aria-sort', column !== sortColumn ? 'none'
        : descending ? 'descending' : 'ascending');
    }
  }
  columns.forEach((column) => {
    const cell = element('th', 'column-' + column.key + (column.numeric ? ' number' : ''));
    cell.scope = 'col';
    const button = element('button', 'sort', column.label);
    button.type = 'button';
    button.addEventListener('click', () => {
      descending = sortColumn === column ? !descending : false;
      sortColumn = column;
      viewChanged();
    });
    cell.append(button);
    column.header = cell;
    headerRow.append(cell);
  });
  showSort();

  const statusFilter = byId('status-filter');
  statusNames.forEach((name, s) => {
    const label = element('label', 'status-choice');
    const box = element('input');
    box.type = 'checkbox';
    box.checked = true;
    box.value = name.toLowerCase();
    box.addEventListener('change', viewChanged);
    const text = element('span', 'status', name);
    text.dataset.status = name;
    label.append(box, ' ', text);
    statusFilter.append(label);
    statusBoxes[s] = box;
  });

  // The filter: a name pattern, a text to find, or nothing. A pattern has at most twelve
  // characters, as the listing's.
  const PATTERN_MOST = 12;
  function readFilter(text) {
    if (text === '') return null;
    if (/[*?]/.test(text) || /^[~;!^]/.test(text)) {
      if (text.length > PATTERN_MOST) return {tooLong: true};
      return {pattern: dosMatch.prepare(text)};
    }
    return {search: new RegExp(text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'), 'iu')};
  }
  // For a text search: which of a column's texts hold it, each text looked at once.
  function textsHolding(search, texts) {
    return Uint8Array.from(texts, (text) => (search.test(text) ? 1 : 0));
  }

  let filterNote = '';
  function selectRows() {
    const low = chosen.first;
    // The tops of trees have no files of their own: they always show their whole tree's.
    const whole = subtreeBox.checked || chosen.key === null;
    const high = whole ? chosen.first + chosen.size - 1 : chosen.first;
    const on = statusBoxes.map((box) => box.checked);
    const kindOn = [on[0], on[1], on[2], on[1] && on[2]];
    const filter = readFilter(filterBox.value);
    filterNote = '';
    const rows = new Uint32Array(count);
    let m = 0;
    shownBytes = 0;
    if (filter && filter.tooLong) {
      filterNote = ' A name pattern holds at most ' + PATTERN_MOST + ' characters.';
      return rows.slice(0, 0);
    }
    let inDirectory = null;
    let inDescription = null;
    if (filter && filter.search) {
      inDirectory = textsHolding(filter.search, directoryTexts);
      inDescription = textsHolding(filter.search, descriptionTexts);
    }
    for (let i = 0; i < count; i++) {
      const first = rowFirst[i];
      if (first < low || first > high || !kindOn[kindOf(i)]) continue;
      if (filter) {
        if (filter.pattern) {
          if (!dosMatch.fits(filter.pattern, data.name[i], data.tails.get(i))) continue;
        } else if (!inDirectory[data.directory[i]] && !inDescription[data.description[i]] &&
                   !filter.search.test(data.name[i])) {
          continue;
        }
      }
      rows[m++] = i;
      shownBytes += data.fileSize[i];
    }
    return rows.slice(0, m);
  }

  // Ties stay in the order of the file index, in either direction.
  function sortRows(rows) {
    const m = rows.length;
    const keys = new Float64Array(m);
    for (let j = 0; j < m; j++) keys[j] = sortColumn.value(rows[j]);
    const order = new Uint32Array(m);
    for (let j = 0; j < m; j++) order[j] = j;
    const sign = descending ? -1 : 1;
    order.sort((a, b) => (keys[a] - keys[b]) * sign || a - b);
    const sorted = new Uint32Array(m);
    for (let j = 0; j < m; j++) sorted[j] = rows[order[j]];
    return sorted;
  }

  function showFiles() {
    let rows = selectRows();
    if (sortColumn) rows = sortRows(rows);
    shown = rows;
    byId('files-title').textContent = 'Files of ' + whereText(chosen) +
        (subtreeBox.checked && chosen.key !== null ? ' and below' : '');
    summary.replaceChildren(plural(rows.length, 'file', 'files') + ', ',
        sizeElement(shownBytes, true), ' shown.' + filterNote);
    table.setAttribute('aria-rowcount', rows.length + 1);
    scroller.scrollTop = 0;
    drawRows();
    scheduleReport();
  }

  // Browsers stop growing an element not far above this many pixels; longer lists are drawn
  // to scale.
  const TALLEST = 15e6;
  const OVERSCAN = 8;
  const PRINTED_AT_MOST = 5000;
  const ROWS_IN_BOX = 25;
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
      const cell = element('td', 'column-' + column.key + (column.numeric ? ' number' : ''));
      cell.dataset.label = column.label;
      if (column.key === 'name') {
        const button = element('button', 'open-file');
        button.type = 'button';
        cell.append(button);
      }
      row.append(cell);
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
    row.dataset.row = i;
    columns.forEach((column, c) => {
      const cell = row.cells[c];
      const text = column.text(i);
      if (column.key === 'name') {
        cell.firstChild.textContent = text;
      } else {
        cell.textContent = text;
      }
      if (column.size) {
        cell.title = exactText(column.value(i));
      } else if (column.key === 'directory' || column.key === 'description') {
        cell.title = text;
      }
      if (column.key === 'status') cell.dataset.status = text;
    });
    return row;
  }

  function measureRow() {
    const row = fillRow(tableRow(0), 0);
    tbody.replaceChildren(row);
    rowHeight = row.getBoundingClientRect().height || 24;
  }

  // The box is as tall as its rows, up to a screenful.
  function fitBox(m) {
    const headHeight = table.tHead.getBoundingClientRect().height;
    const most = Math.max(ROWS_IN_BOX * rowHeight, window.innerHeight * 0.7);
    scroller.style.height = Math.ceil(Math.min(most, headHeight + Math.max(1, m) * rowHeight) + 2) +
        'px';
  }

  function drawRows() {
    const m = shown.length;
    if (m === 0) {
      const empty = element('tr', 'empty');
      const cell = element('td', '', 'No files.');
      cell.colSpan = columns.length;
      empty.append(cell);
      tbody.replaceChildren(empty);
      scroller.style.height = '';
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
    fitBox(m);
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
  window.addEventListener('resize', () => {
    // A narrow window draws each row as a card, of another height.
    rowHeight = 0;
    drawRows();
  });
  window.addEventListener('beforeprint', () => {
    printing = true;
    drawRows();
  });
  window.addEventListener('afterprint', () => {
    printing = false;
    drawRows();
  });
  subtreeBox.addEventListener('change', viewChanged);
  let typing = 0;
  filterBox.addEventListener('input', () => {
    clearTimeout(typing);
    typing = setTimeout(() => viewChanged('filter'), 150);
  });
  filterBox.addEventListener('change', () => {
    clearTimeout(typing);
    viewChanged('filter');
  });

  // --- One file's every field, a click or a focus away ---------------------------------------
  const details = byId('details');
  function showDetails(i) {
    const list = byId('details-list');
    list.replaceChildren();
    const add = (term, value) => {
      const definition = element('dd');
      definition.append(value);
      list.append(element('dt', '', term), definition);
    };
    add('Name', data.name[i]);
    add('Directory', directoryOf(i));
    add('Record', String(data.record[i]));
    add('Status', statusNames[statusOf(i)] + (isDeleted(i) && statusOf(i) === 2 ? ', deleted' : ''));
    add('Size', exactText(data.fileSize[i]) + ' (' + humanSize(data.fileSize[i]) + ')');
    add('Compressed', exactText(data.compressedSize[i]) + ' (' +
        humanSize(data.compressedSize[i]) + ')');
    add('File date', columnByKey.get('file_time').text(i) || 'none');
    add('Archived', columnByKey.get('archive_time').text(i) || 'none');
    add('Expires', columnByKey.get('expiry_date').text(i) || 'never');
    add('Description', descriptionOf(i));
    byId('details-title').textContent = 'File ' + data.name[i];
    details.hidden = false;
  }
  const rowOf = (target) => target.closest('tr[data-row]');
  tbody.addEventListener('click', (event) => {
    const row = rowOf(event.target);
    if (row) showDetails(Number(row.dataset.row));
  });
  tbody.addEventListener('focusin', (event) => {
    const row = rowOf(event.target);
    if (row) showDetails(Number(row.dataset.row));
  });

  // --- The head and the chart -----------------------------------------------------------------
  function fact(list, term, value) {
    const definition = element('dd');
    definition.append(value);
    list.append(element('dt', '', term), definition);
  }

  function showHead() {
    if (head.title) {
      document.title = head.title;
      byId('title').textContent = head.title;
    }
    const facts = byId('facts');
    const byStatus = totals.by_status;
    const sum = (key) => byStatus.reduce((total, s) => total + s[key], 0);
    fact(facts, several ? 'Sources' : 'Folder',
        several ? sources.map((source) => source.name).join('; ') : head.folder);
    fact(facts, several ? 'Index sets' : 'Index set',
        several ? sources.map((source) => source.id).join('; ') : head.id);
    fact(facts, 'Code page', head.code_page);
    fact(facts, 'Records', grouped(totals.rows) +
        (totals.records !== totals.rows ? ' of ' + grouped(totals.records) + ' in the file index'
                                        : ''));
    fact(facts, 'Total size', sizeElement(sum('bytes'), true));
    fact(facts, 'Compressed', sizeElement(sum('compressed'), true));
    fact(facts, 'Exported', head.exported_at.replace('T', ' '));
    if (head.today) fact(facts, 'Statuses as of', head.today);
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
      const cell = (value) => {
        const made = element('td', 'number');
        made.append(value);
        return made;
      };
      row.append(name, cell(grouped(s.files)), cell(sizeElement(s.bytes, true)),
          cell(sizeElement(s.compressed, true)));
      body.append(row);
    });
  }

  // Bars for a chart whose numbers stand in a table beside it: the bars are only a picture.
  function bars(list, items) {
    const most = items.reduce((m, item) => Math.max(m, item.value), 0) || 1;
    list.replaceChildren(...items.map((item) => {
      const made = element('li', 'bar-item');
      const bar = element('span', 'bar');
      const fill = element('span', 'bar-fill');
      fill.style.width = (100 * Math.max(0, item.value) / most).toFixed(2) + '%';
      bar.append(fill);
      made.append(element('span', 'bar-label', item.label), bar);
      return made;
    }));
  }

  const CHART_BARS = 15;
  function showChart() {
    const chart = byId('chart');
    const largest = nodes.filter((node) => node.ownBytes > 0)
        .sort((a, b) => b.ownBytes - a.ownBytes || a.id - b.id).slice(0, CHART_BARS);
    const most = largest.length > 0 ? largest[0].ownBytes : 1;
    for (const node of largest) {
      const item = element('li', 'bar-item');
      const link = element('a', 'bar-name', whereText(node));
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
      const value = element('span', 'bar-value');
      value.append(sizeElement(node.ownBytes, true));
      item.append(link, bar, value);
      chart.append(item);
    }
  }

  // --- The report of the files in view ----------------------------------------------------
  const REPORT_LINES = 100;
  const EXTENSIONS_SHOWN = 20;
  const EXPIRING_DAYS = 30;
  const MAX_YEARS = 128;
  const packed = (date) => ((date.getUTCFullYear() - 1980) << 9) | ((date.getUTCMonth() + 1) << 5) |
      date.getUTCDate();
  const todayDate = head.today ? new Date(head.today + 'T00:00:00Z') : null;
  const todayPacked = todayDate ? packed(todayDate) : 0;
  const expiringLast = todayDate
    ? packed(new Date(todayDate.getTime() + EXPIRING_DAYS * 86400e3)) : 0;

  // Worked out once, when the report is first made: each row's extension and its name and
  // size's group.
  let extensionOf = null;
  let extensionTexts = null;
  let groupOf = null;
  let groupCount = 0;
  // A name's number and a size in one number, exact while the names are fewer than 2^20.
  const SIZE_RANGE = 2 ** 33;  // a size is a signed or an unsigned 32-bit number
  function prepareReport() {
    if (extensionOf) return;
    const {texts, numbered} = distinctNames();
    extensionTexts = [];
    const extensions = new Map();
    const extensionOfName = Int32Array.from(texts, (name) => {
      const dot = name.indexOf('.');
      const extension = dot < 0 ? '' : name.slice(dot + 1).replace(/[a-z]+/g, (t) => t.toUpperCase());
      let e = extensions.get(extension);
      if (e === undefined) {
        e = extensionTexts.length;
        extensionTexts.push(extension);
        extensions.set(extension, e);
      }
      return e;
    });
    extensionOf = Int32Array.from(numbered, (n) => extensionOfName[n]);
    groupOf = new Int32Array(count);
    const groups = new Map();
    const exact = texts.length * SIZE_RANGE < Number.MAX_SAFE_INTEGER;
    for (let i = 0; i < count; i++) {
      const size = data.fileSize[i] + 2 ** 31;
      const key = exact ? numbered[i] * SIZE_RANGE + size : size + '\n' + data.name[i];
      let g = groups.get(key);
      if (g === undefined) {
        g = groups.size;
        groups.set(key, g);
      }
      groupOf[i] = g;
    }
    groupCount = groups.size;
  }

  function reportFigures(rows) {
    prepareReport();
    const figures = {
      files: rows.length, fileFirst: NONE, fileLast: NONE, archiveFirst: NONE, archiveLast: NONE,
    };
    const years = {
      file: [new Float64Array(MAX_YEARS), new Float64Array(MAX_YEARS)],
      archive: [new Float64Array(MAX_YEARS), new Float64Array(MAX_YEARS)],
      fileNone: [0, 0],
      archiveNone: [0, 0],
    };
    const extensionFiles = new Float64Array(extensionTexts.length);
    const extensionBytes = new Float64Array(extensionTexts.length);
    const expiring = [];
    const firstNode = new Int32Array(groupCount).fill(-1);
    const apart = new Uint8Array(groupCount);  // the group's files lie in two directories or more
    for (const i of rows) {
      const size = data.fileSize[i];
      const file = fileTime(i);
      const archive = archiveTime(i);
      if (file !== NONE) {
        if (figures.fileFirst === NONE || file < figures.fileFirst) figures.fileFirst = file;
        if (file > figures.fileLast) figures.fileLast = file;
        const year = Math.floor(file / 65536) >> 9;
        years.file[0][year]++;
        years.file[1][year] += size;
      } else {
        years.fileNone[0]++;
        years.fileNone[1] += size;
      }
      if (archive !== NONE) {
        if (figures.archiveFirst === NONE || archive < figures.archiveFirst) figures.archiveFirst = archive;
        if (archive > figures.archiveLast) figures.archiveLast = archive;
        const year = Math.floor(archive / 65536) >> 9;
        years.archive[0][year]++;
        years.archive[1][year] += size;
      } else {
        years.archiveNone[0]++;
        years.archiveNone[1] += size;
      }
      extensionFiles[extensionOf[i]]++;
      extensionBytes[extensionOf[i]] += size;
      const expiry = data.expiry[i];
      if (expiry !== 0 && expiry >= todayPacked && expiry <= expiringLast) expiring.push(i);
      const g = groupOf[i];
      if (firstNode[g] === -1) firstNode[g] = rowNode[i];
      else if (firstNode[g] !== rowNode[i]) apart[g] = 1;
    }
    figures.years = years;
    const extensions = Array.from(extensionTexts.keys()).filter((e) => extensionFiles[e] > 0)
        .map((e) => ({text: extensionTexts[e], files: extensionFiles[e], bytes: extensionBytes[e]}))
        .sort((a, b) => b.bytes - a.bytes || b.files - a.files ||
            (a.text < b.text ? -1 : a.text > b.text ? 1 : 0));
    figures.extensions = extensions.slice(0, EXTENSIONS_SHOWN);
    const rest = extensions.slice(EXTENSIONS_SHOWN);
    figures.otherExtensions = {
      count: rest.length,
      files: rest.reduce((t, e) => t + e.files, 0),
      bytes: rest.reduce((t, e) => t + e.bytes, 0),
    };
    expiring.sort((a, b) => data.expiry[a] - data.expiry[b] || a - b);
    figures.expiring = expiring;
    // Groups of the same name and size in more than one directory, the largest first.
    const groups = new Map();
    for (const i of rows) {
      const g = groupOf[i];
      if (!apart[g]) continue;
      let group = groups.get(g);
      if (!group) {
        group = {first: i, files: 0, bytes: 0, nodes: []};
        groups.set(g, group);
      }
      group.files++;
      group.bytes += data.fileSize[i];
      if (!group.nodes.includes(rowNode[i])) group.nodes.push(rowNode[i]);
    }
    figures.duplicates = Array.from(groups.values()).sort((a, b) => b.bytes - a.bytes ||
        (data.name[a.first] < data.name[b.first] ? -1 : data.name[a.first] > data.name[b.first] ? 1
            : data.fileSize[a.first] - data.fileSize[b.first]));
    return figures;
  }

  function tableRows(body, rows) {
    body.replaceChildren(...rows.map((cells) => {
      const row = element('tr');
      cells.forEach((value, c) => {
        const cell = element(c === 0 ? 'th' : 'td', typeof value === 'number' ? 'number' : '');
        if (c === 0) cell.scope = 'row';
        if (value instanceof Node) {
          cell.append(value);
          if (value.classList && value.classList.contains('size')) cell.className = 'number';
        } else {
          cell.textContent = typeof value === 'number' ? grouped(value) : value;
        }
        row.append(cell);
      });
      return row;
    }));
  }

  function showReport() {
    reportPending = false;
    const figures = reportFigures(shown);
    const dates = byId('report-dates');
    dates.replaceChildren();
    const dateFact = (term, value) => fact(dates, term, value === NONE ? 'none' : stampText(value));
    dateFact('First file date', figures.fileFirst);
    dateFact('Last file date', figures.fileLast);
    dateFact('First archive date', figures.archiveFirst);
    dateFact('Last archive date', figures.archiveLast);

    const {years} = figures;
    const yearRows = [];
    const yearBars = [];
    for (let y = 0; y < MAX_YEARS; y++) {
      if (years.file[0][y] === 0 && years.archive[0][y] === 0) continue;
      yearRows.push([String(1980 + y), years.file[0][y], sizeElement(years.file[1][y]),
        years.archive[0][y], sizeElement(years.archive[1][y])]);
      yearBars.push({label: String(1980 + y) + ' file date', value: years.file[1][y]},
          {label: String(1980 + y) + ' archived', value: years.archive[1][y]});
    }
    if (years.fileNone[0] > 0 || years.archiveNone[0] > 0) {
      yearRows.push(['No date', years.fileNone[0], sizeElement(years.fileNone[1]),
        years.archiveNone[0], sizeElement(years.archiveNone[1])]);
    }
    tableRows(byId('by-year-table').tBodies[0], yearRows);
    bars(byId('by-year-chart'), yearBars);

    const extensionRows = figures.extensions.map((e) =>
      [e.text === '' ? '(none)' : e.text, e.files, sizeElement(e.bytes)]);
    const other = figures.otherExtensions;
    if (other.count > 0) {
      extensionRows.push(['Other ' + plural(other.count, 'extension', 'extensions'), other.files,
        sizeElement(other.bytes)]);
    }
    tableRows(byId('by-extension-table').tBodies[0], extensionRows);
    bars(byId('by-extension-chart'), extensionRows.map((cells) =>
      ({label: cells[0], value: Number(cells[2].dataset.bytes)})));

    const expiring = figures.expiring;
    byId('expiring-title').textContent = 'Expiring within ' + EXPIRING_DAYS + ' days of ' +
        (head.today || 'today');
    const expiringBytes = expiring.reduce((t, i) => t + data.fileSize[i], 0);
    byId('expiring-summary').dataset.files = expiring.length;
    byId('expiring-summary').replaceChildren(plural(expiring.length, 'file', 'files') + ', ',
        sizeElement(expiringBytes, true),
        expiring.length > REPORT_LINES ? '; the first ' + REPORT_LINES + ' below.' : '.');
    tableRows(byId('expiring-table').tBodies[0], expiring.slice(0, REPORT_LINES).map((i) =>
      [dateText(data.expiry[i]), data.name[i], directoryOf(i), sizeElement(data.fileSize[i])]));

    const duplicates = figures.duplicates;
    const duplicateFiles = duplicates.reduce((t, g) => t + g.files, 0);
    const duplicateBytes = duplicates.reduce((t, g) => t + g.bytes, 0);
    byId('duplicates-summary').dataset.files = duplicateFiles;
    byId('duplicates-summary').replaceChildren(
        plural(duplicates.length, 'name and size', 'names and sizes') +
        ' in more than one directory: ' + plural(duplicateFiles, 'file', 'files') + ', ',
        sizeElement(duplicateBytes, true),
        duplicates.length > REPORT_LINES ? '; the largest ' + REPORT_LINES + ' below.' : '.');
    tableRows(byId('duplicates-table').tBodies[0], duplicates.slice(0, REPORT_LINES).map((g) =>
      [data.name[g.first], sizeElement(data.fileSize[g.first]), g.files,
        g.nodes.map((id) => whereText(nodes[id])).join('; ')]));
    document.documentElement.dataset.report = 'ready';
    if (performance.getEntriesByName('catalogue-report').length === 0) {
      performance.mark('catalogue-report');
    }
  }

  // The report follows the view, a moment after the table: the table first.
  let reportPending = false;
  function scheduleReport() {
    document.documentElement.dataset.report = 'pending';
    if (reportPending) return;
    reportPending = true;
    setTimeout(showReport, 0);
  }

  // --- The rows in view as the export's CSV -------------------------------------------------
  const CSV_CONTROL = /[\u0000-\u0009\u000b\u000c\u000e-\u001f\u007f-\u009f\u2028\u2029]/g;
  const CSV_BARE_CONTROL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g;
  const unicodeEscape = (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0');
  function csvText(text) {
    if (/[,"\r\n]/.test(text)) {
      return '"' + text.replace(CSV_CONTROL, unicodeEscape).replace(/"/g, '""') + '"';
    }
    return text.replace(CSV_BARE_CONTROL, unicodeEscape);
  }
  const isoStamp = (key) => clockText(key, 'T');
  const rawStamp = (key) => (key % 65536) * 65536 + Math.floor(key / 65536);
  const CSV_VALUES = {
    record: (i) => String(data.record[i]),
    directory: (i) => csvText(directoryOf(i)),
    name: (i) => csvText(data.name[i]),
    path: (i) => csvText(directoryOf(i) + data.name[i]),
    status: (i) => statusNames[statusOf(i)],
    deleted: (i) => (isDeleted(i) ? 'true' : 'false'),
    file_size: (i) => String(data.fileSize[i]),
    compressed_size: (i) => String(data.compressedSize[i]),
    file_time: (i) => (fileTime(i) === NONE ? '' : isoStamp(data.fileKey[i])),
    file_stamp: (i) => String(rawStamp(data.fileKey[i])),
    archive_time: (i) => (archiveTime(i) === NONE ? '' : isoStamp(data.archiveKey[i])),
    archive_stamp: (i) => String(rawStamp(data.archiveKey[i])),
    expiry_date: (i) => (expiryDate(i) === NONE ? '' : dateText(data.expiry[i])),
    expiry_stamp: (i) => String(data.expiry[i]),
    description: (i) => csvText(descriptionOf(i)),
    source: (i) => csvText(sources[data.source[i]].source),
    partition: (i) => {
      const partition = sources[data.source[i]].partition;
      return partition === null ? '' : String(partition);
    },
    folder: (i) => csvText(sources[data.source[i]].folder),
    index_id: (i) => csvText(sources[data.source[i]].id),
  };
  function csvOfRows(rows) {
    const names = head.csv_columns;
    const values = names.map((name) => CSV_VALUES[name] || (() => ''));
    const lines = [names.join(',')];
    for (const i of rows) lines.push(values.map((value) => value(i)).join(','));
    return lines.join('\r\n') + '\r\n';
  }
  byId('download').addEventListener('click', () => {
    const blob = new Blob([csvOfRows(shown)], {type: 'text/csv'});
    const link = element('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'catalogue.csv';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60e3);
  });

  byId('exact-bytes').addEventListener('change', (event) => {
    exactBytes = event.target.checked;
    showUnits();
    drawRows();
    viewChanged('units', true);
  });

  // --- The view in the address's fragment -------------------------------------------------
  // #source=1&directory=C%3A%5CWP%5C&subtree=no&status=active,deleted&filter=*.DOC&sort=-name&units=bytes
  function viewText() {
    const parts = [];
    const put = (name, value) => parts.push(name + '=' + encodeURIComponent(value));
    if (chosen !== root) {
      if (several) put('source', chosen.source);
      if (chosen.key !== null) put('directory', chosen.key);
    }
    if (!subtreeBox.checked) put('subtree', 'no');
    if (!statusBoxes.every((box) => box.checked)) {
      put('status', statusBoxes.filter((box) => box.checked).map((box) => box.value).join(','));
    }
    if (filterBox.value !== '') put('filter', filterBox.value);
    if (sortColumn) put('sort', (descending ? '-' : '') + sortColumn.key);
    if (exactBytes) put('units', 'bytes');
    return parts.length > 0 ? '#' + parts.join('&') : '';
  }

  function readView(fragment) {
    const view = new URLSearchParams(fragment.replace(/^#/, ''));
    const source = Number(view.get('source') || 0);
    const directory = view.get('directory');
    let node = root;
    if (directory !== null) {
      node = nodeByKey.get((sources[source] ? source : 0) + '\n' + directory) || root;
    } else if (several && view.has('source') && sourceNodes[source]) {
      node = sourceNodes[source];
    }
    subtreeBox.checked = view.get('subtree') !== 'no';
    const statuses = view.has('status') ? view.get('status').split(',') : null;
    for (const box of statusBoxes) box.checked = !statuses || statuses.includes(box.value);
    filterBox.value = view.get('filter') || '';
    const sort = view.get('sort') || '';
    descending = sort.startsWith('-');
    sortColumn = columnByKey.get(sort.replace(/^-/, '')) || null;
    exactBytes = view.get('units') === 'bytes';
    byId('exact-bytes').checked = exactBytes;
    if (chosen.element) chosen.element.setAttribute('aria-selected', 'false');
    chosen = node;
    if (node !== root) openTo(node);
    if (node.element) node.element.setAttribute('aria-selected', 'true');
  }

  // A change of view is a step in the browser's history; typing on in the filter or a change
  // of units replaces the step it made.
  let lastChange = '';
  let written = location.hash;  // the fragment as the page last wrote or read it
  function viewChanged(what, unitsOnly) {
    const kind = typeof what === 'string' ? what : '';
    const fragment = viewText();
    if (fragment !== written) {
      const address = location.pathname + location.search + (fragment || '#');
      if (kind !== '' && kind === lastChange) history.replaceState(null, '', address);
      else history.pushState(null, '', address);
      written = fragment;
    }
    lastChange = kind;
    showSort();
    if (!unitsOnly) showFiles();
  }
  function restoreView() {
    if (location.hash === written) return;
    written = location.hash;
    readView(location.hash);
    showUnits();
    showSort();
    showFiles();
  }
  window.addEventListener('popstate', restoreView);
  window.addEventListener('hashchange', restoreView);

  // Open down to where the tree first branches: one drive alone says little.
  for (let node = root; node.children.length > 0; node = node.children[0]) {
    node.open = true;
    if (node.children.length > 1) break;
  }
  showHead();
  readView(location.hash);
  sortTree('name');
  showChart();
  showUnits();
  showSort();
  showFiles();
  byId('loading').hidden = true;
  document.documentElement.dataset.ready = 'true';
  performance.mark('catalogue-ready');
})();
