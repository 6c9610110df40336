// The listing's name matching, for the page's filter: DOS wildcards and the four forms that a
// leading "~", ";", "!" or "^" chooses. A name is the text of a record's 8.3 name; `tail` the
// name field's characters after the name's end, which only in-order matching looks at. Each
// character stands for the byte it came from, so characters compare as the bytes do.
'use strict';
const dosMatch = (() => {
  const FIELD = 13;  // the name field's positions
  const FORM_ROOM = 15;
  const KEY_ROOM = 9;
  const STAR = 42;
  const DOT = 46;
  const QUESTION = 63;
  const TILDE = 126;
  const codes = (text) => Array.from(text, (c) => c.charCodeAt(0));
  const upper = (c) => (c >= 97 && c <= 122 ? c - 32 : c);
  const isVowel = (c) => c === 65 || c === 69 || c === 73 || c === 79 || c === 85;
  // Position i of a NUL-terminated text held as an array of codes.
  const at = (text, i) => (i < text.length ? text[i] : 0);

  function wildcard(name, pattern) {
    if (pattern.length === 3 && pattern[0] === STAR && pattern[1] === DOT && pattern[2] === STAR) {
      return true;
    }
    let n = 0;
    let p = 0;
    for (;;) {
      while (at(name, n) === at(pattern, p) && at(name, n) !== DOT && at(name, n) !== 0) {
        n++;
        p++;
      }
      if (at(name, n) !== at(pattern, p)) {
        const c = at(pattern, p);
        if (c === QUESTION) {
          p++;
          if (at(name, n) !== DOT && at(name, n) !== 0) n++;
          continue;
        }
        if (c === STAR) {
          const follower = at(pattern, p + 1);
          let resolved = false;
          while (!resolved) {
            const m = at(name, n);
            if (m === 0) break;
            if (m === follower) {
              let k = 0;
              let outcome = 0;  // 1 resolved, 2 no fit, 3 mismatch
              while (outcome === 0) {
                const q = at(pattern, p + 1 + k);
                const r = at(name, n + k);
                if (q === STAR || q === DOT || q === 0) outcome = 1;
                else if (r === DOT || r === 0) outcome = 2;
                else if (r !== q) outcome = 3;
                else k++;
              }
              if (outcome === 1) break;
              if (outcome === 2) return false;
              n++;
              continue;
            }
            if (m === DOT) return false;
            n++;
          }
          p++;
        } else if (c === DOT && at(pattern, p + 1) === STAR && at(name, n) === 0) {
          p += 2;
        } else {
          return false;
        }
      }
      if (at(name, n) === 0 && at(pattern, p) === 0) return true;
      if (at(name, n) === DOT) n++;
      if (at(pattern, p) === DOT || at(pattern, p) === STAR) p++;
    }
  }

  function vowellessForm(text, start) {
    const form = [];
    const put = (c) => { if (form.length < FORM_ROOM) form.push(c); };
    for (let i = start; i < FIELD && at(text, i) !== 0; i++) {
      const c = upper(text[i]);
      if (isVowel(c)) continue;
      if (form.length === 0 && c === DOT) put(STAR);
      put(c);
    }
    if (form.length > 0 && form[form.length - 1] === DOT) put(STAR);
    return form;
  }

  // Sound codes of A to Z; '0' for the letters that give none.
  const SOUNDS = codes('01230120022455012623010202');
  const NO_CODE = 48;
  function key(text) {
    const made = [];
    let first = true;
    let previous = NO_CODE;
    for (let i = 0; at(text, i) !== 0 && at(text, i) !== DOT && made.length < KEY_ROOM; i++) {
      const c = upper(text[i]);
      const letter = c >= 65 && c <= 90;
      const digit = c >= 48 && c <= 57;
      if (!letter && !digit) continue;
      if (first) {
        made.push(c);
        previous = letter ? SOUNDS[c - 65] : NO_CODE;
        first = false;
      } else if (digit) {
        made.push(c);
        previous = NO_CODE;
      } else if (c !== 72 && c !== 87) {  // H and W end no run
        const code = SOUNDS[c - 65];
        if (code !== NO_CODE && code !== previous) made.push(code);
        previous = code;
      }
    }
    return String.fromCharCode(...made);
  }

  function keyPattern(pattern) {
    const base = [];
    const extension = [];
    let inExtension = false;
    for (const c of pattern) {
      if (inExtension) {
        if (extension.length < FORM_ROOM) extension.push(c);
      } else if (c === DOT) {
        inExtension = true;
      } else if (c !== TILDE && base.length < FORM_ROOM) {
        base.push(c);
      }
    }
    return {
      extension: extension.length > 0 ? [STAR, DOT].concat(extension).slice(0, FORM_ROOM) : null,
      key: key(base),
    };
  }

  // The pattern, upper-cased as DOS does, made ready for every name.
  function prepare(text) {
    const pattern = codes(text).map(upper);
    const mode = text.charAt(0);
    const prepared = {mode, pattern};
    if (mode === '~' || mode === '^') prepared.key = keyPattern(pattern);
    if (mode === ';' || mode === '^') {
      const form = vowellessForm(pattern, 1);
      prepared.form = form.length > 0 ? form : [STAR, DOT, STAR];
    }
    return prepared;
  }

  function byKey(name, prepared) {
    const {extension, key: wanted} = prepared.key;
    if (extension && !wildcard(name, extension)) return false;
    return key(name) === wanted;
  }

  function vowelless(name, prepared) {
    const form = vowellessForm(name, 0);
    return form.length === 0 || wildcard(form, prepared.form);
  }

  function inOrder(name, tail, pattern) {
    let p = 1;
    for (let n = 0; n < FIELD; n++) {
      const c = at(pattern, p);
      if (c === STAR || c === QUESTION || c === DOT) {
        p++;
        continue;
      }
      const byte = n < name.length ? name[n] : n === name.length ? 0 : at(tail, n - name.length - 1);
      if (byte === 0) return c === 0;
      if (byte === c) p++;
    }
    return false;
  }

  function fits(prepared, nameText, tailText) {
    const name = codes(nameText);
    switch (prepared.mode) {
      case '~': return byKey(name, prepared);
      case ';': return vowelless(name, prepared);
      case '!': return inOrder(name, codes(tailText || ''), prepared.pattern);
      case '^':
        return byKey(name, prepared) || vowelless(name, prepared) ||
            inOrder(name, codes(tailText || ''), prepared.pattern);
      default: return wildcard(name, prepared.pattern);
    }
  }

  return {prepare, fits};
})();
