// The page's work spread over the browser's tasks: a piece of work put off
// to a task of its own, so that no one task holds the page's one thread for
// long (a tap waits for the task under way), and the browser may paint and
// take input in between.

// Settles with `value` in a later task.
export const nextTask = (value) => new Promise((resolve) => { setTimeout(() => resolve(value)); });
