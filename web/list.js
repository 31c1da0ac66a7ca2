// The player's commands on the page: the "Your commands" panel shows the list
// in use, ten lines, which the player may type over, pick as a file or drop
// on the page. The list is kept in this browser's local storage, as the bytes
// tugdice will read, until the player takes the default commands again. The
// panel warns of what tugdice will make of a list, but takes any list: a
// character it cannot show, an empty list, a file that is not text.
'use strict';

window.TugList = (function () {
  const kStorageKey = 'tugdice.list';
  // A command list is ten short lines; anything this large is not one.
  const kMaxListBytes = 16 * 1024 * 1024;
  const kMaxNamed = 8;
  // The first bytes of the pictures a player might pick instead of a list.
  const kPictures = [
    ['PNG', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]],
    ['JPEG', [0xff, 0xd8, 0xff]],
    ['GIF', [0x47, 0x49, 0x46, 0x38]],
    ['WebP', [0x52, 0x49, 0x46, 0x46, null, null, null, null, 0x57, 0x45, 0x42, 0x50]],
  ];
  const kControlNames = { 9: 'tab', 11: 'vertical tab', 12: 'form feed', 127: 'delete' };

  const panel = document.getElementById('commands');
  const openButton = document.getElementById('commands-button');
  const text = document.getElementById('list-text');
  const warnings = document.getElementById('list-warnings');
  const fileInput = document.getElementById('list-file');
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('utf-8');

  let defaultBytes = null; // the served art/list.txt, null when there is none
  let bytes = null; // the list in use
  let note = ''; // said after the warnings: what became of the last change
  const listeners = [];

  // --- What tugdice will make of a list.

  function pictureKind(b) {
    const found = kPictures.find(([, sig]) => b.length >= sig.length && sig.every((v, i) => v === null || b[i] === v));
    return found ? found[0] : null;
  }

  function characterName(c) {
    const code = c.codePointAt(0);
    if (kControlNames[code]) return kControlNames[code];
    if (code < 32 || (code >= 128 && code < 160)) return `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;
    return `“${c}”`;
  }

  const joinNames = (names) => (names.length < 2 ? names.join('')
    : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`);

  // The warnings for a list, as sentences; none for a list tugdice shows whole.
  function warningsFor(b) {
    if (b === null) return ['No list.txt was served: the commands are empty.'];
    if (b.length === 0) return ['The list is empty: tugdice shows 0 for every command.'];
    const picture = pictureKind(b);
    if (picture) return [`This is a ${picture} picture, not text: tugdice reads its bytes as commands all the same.`];
    if (b.includes(0)) return ['This is not plain text: it holds NUL bytes, and each of them ends a line.'];
    const found = [];
    for (const c of decoder.decode(b)) {
      const code = c.codePointAt(0);
      if (code === 10 || code === 13 || (code >= 32 && code < 127) || found.includes(c)) continue;
      found.push(c);
    }
    const said = [];
    if (!/[^\s]/.test(decoder.decode(b))) said.push('The list has no commands: every one is blank.');
    if (found.length > 0) {
      const names = found.slice(0, kMaxNamed).map(characterName);
      if (found.length > kMaxNamed) names.push(`${found.length - kMaxNamed} more`);
      said.push(`tugdice cannot show ${joinNames(names)}: it leaves ${found.length > 1 ? 'them' : 'it'} out.`);
    }
    return said;
  }

  // --- Keeping it.

  function toBase64(b) {
    let s = '';
    for (let i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
    return btoa(s);
  }
  const fromBase64 = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));

  function stored() {
    try {
      const s = localStorage.getItem(kStorageKey);
      return s === null ? null : fromBase64(s);
    } catch (e) {
      return null; // storage refused, or not what this page wrote
    }
  }

  function store(b) {
    try {
      if (b === null) localStorage.removeItem(kStorageKey);
      else localStorage.setItem(kStorageKey, toBase64(b));
    } catch (e) {
      note = 'This browser does not keep it: it is used until the page is closed.';
    }
  }

  // --- The panel.

  function show() {
    warnings.textContent = [...warningsFor(bytes), note].filter(Boolean).join(' ');
  }

  function use(b, how) {
    bytes = b;
    note = '';
    store(how === 'default' ? null : b);
    if (how !== 'typed') text.value = b === null ? '' : decoder.decode(b);
    listeners.forEach((f) => f(b));
    show();
  }

  function useFile(file) {
    if (!file) return;
    open();
    if (file.size > kMaxListBytes) {
      warnings.textContent = `${file.name} is too large for a command list; the list in use is unchanged.`;
      return;
    }
    file.arrayBuffer().then((b) => use(new Uint8Array(b), 'file'), () => {
      warnings.textContent = `${file.name} could not be read; the list in use is unchanged.`;
    });
  }

  function open() {
    panel.hidden = false;
    openButton.setAttribute('aria-expanded', 'true');
    window.dispatchEvent(new Event('resize')); // the page lays the panel out
  }

  // Closed from the keyboard, the focus goes back to the button that opened
  // the panel; closed with a pointer, the keyboard goes back to tugdice.
  function close(fromKeyboard) {
    panel.hidden = true;
    openButton.setAttribute('aria-expanded', 'false');
    if (fromKeyboard) openButton.focus();
    else if (panel.contains(document.activeElement) || document.activeElement === openButton) {
      document.activeElement.blur();
    }
  }

  openButton.addEventListener('click', (e) => {
    if (!panel.hidden) {
      close(e.detail === 0);
      return;
    }
    open();
    // The ten lines from the first, the caret before them.
    text.setSelectionRange(0, 0);
    text.scrollTop = 0;
    text.focus();
  });
  document.getElementById('commands-done').addEventListener('click', (e) => close(e.detail === 0));
  panel.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') close(true);
  });
  text.addEventListener('input', () => use(encoder.encode(text.value), 'typed'));
  // Asked from within Enter's own key press, Chromium opens no file chooser;
  // a moment later, still within the press's activation, it does.
  document.getElementById('pick').addEventListener('click', () => setTimeout(() => fileInput.click()));
  document.getElementById('default-list').addEventListener('click', () => use(defaultBytes, 'default'));
  fileInput.addEventListener('change', () => {
    useFile(fileInput.files[0]);
    fileInput.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    useFile(e.dataTransfer.files[0]);
  });

  return {
    // The served list is known: the list in use is the kept one, or that.
    start(served) {
      defaultBytes = served;
      const kept = stored();
      use(kept !== null ? kept : served, kept !== null ? 'kept' : 'default');
    },
    bytes: () => bytes,
    // f(bytes) is called whenever the list in use changes.
    onChange: (f) => listeners.push(f),
    // Said in the panel after the warnings.
    say(text) {
      note = text;
      show();
    },
    warningsFor,
  };
})();
