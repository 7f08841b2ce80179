// Names the Web Browser module shares with the core and the rest of the interface.
export { isWebBrowserModuleType } from '$lib/layout/deps';

export const WEB_BROWSER_MODULE_ID = 'quorex.module.browser';
export const WEB_BROWSER_SHORT_TYPE = 'browser';
export const WEB_BROWSER_COMMAND_ID = 'core.webBrowser.open';
export const WEB_BROWSER_COMMANDS_PROVIDER_ID = 'quorex.commands.web-browser';
export const WEB_BROWSER_LABEL_PREFIX = 'wb-';

export const WEB_BROWSER_EVENTS = {
	navigated: 'web-browser-navigated',
	newWindow: 'web-browser-new-window',
	osUrl: 'web-browser-os-url'
} as const;

/** Menus, popovers and combo-box lists: while one overlaps the page's view, the view is hidden. */
export const WEB_BROWSER_FLOATING_OVERLAY_SELECTORS = [
	'.qrx-context-menu-panel',
	'.qrx-popover',
	'.qrx-popover-overlay',
	'.qrx-combobox-panel'
] as const;
