// Written into the end of index.html's body at build time (make-page.mjs):
// the controls placed as soon as they are there to measure, before the
// page's scripts and the first paint (arrange.js), with every control that
// this browser shows among them (the wake lock's box where it has one).
import { arrange } from './arrange.js';

if (navigator.wakeLock) document.getElementById('keep-awake-row').hidden = false;
arrange(false);
