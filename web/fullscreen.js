// Full screen for an element: by the standard names, or where only WebKit's
// prefixed names exist (iPad Safari), by those; not at all on iPhone Safari.
/* eslint-disable compat/compat -- feature-tested: WebKit's prefixed names where these are missing */
export const fullscreen = document.fullscreenEnabled || !document.webkitFullscreenEnabled ? {
  enabled: Boolean(document.fullscreenEnabled),
  element: () => document.fullscreenElement,
  enter: (e) => new Promise((resolve) => resolve(e.requestFullscreen())),
  exit: () => new Promise((resolve) => resolve(document.exitFullscreen())),
  change: 'fullscreenchange',
} : {
  enabled: true,
  element: () => document.webkitFullscreenElement,
  enter: (e) => new Promise((resolve) => resolve(e.webkitRequestFullscreen())),
  exit: () => new Promise((resolve) => resolve(document.webkitExitFullscreen())),
  change: 'webkitfullscreenchange',
};
/* eslint-enable compat/compat */

export const leaveFullscreen = () => { if (fullscreen.element()) fullscreen.exit().catch(() => {}); };
