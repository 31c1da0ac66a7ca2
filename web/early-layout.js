// Written into the end of index.html's body at build time (make-page.mjs):
// the controls placed as soon as they are there to measure, before the
// page's scripts and the first paint (arrange.js).
import { arrange } from './arrange.js';

arrange(false);
