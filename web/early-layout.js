// Written into the end of index.html's body by pack.mjs: the controls placed
// as soon as they are there to measure, before the page's scripts and the
// first paint (arrange.js).
import { arrange } from './arrange.js';

arrange(false);
