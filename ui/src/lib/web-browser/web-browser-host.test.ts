// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { WebBrowserHost } from './web-browser-host';
import { WebBrowserSessions } from './web-browser-sessions.svelte';

const rect = { x: 10, y: 50, width: 300, height: 200 };

function setup(failing: string[] = []) {
	const calls: [string, Record<string, unknown> | undefined][] = [];
	const handlers = new Map<string, (payload: unknown) => void>();
	const opened: string[] = [];
	let unlistened = 0;
	const host = new WebBrowserHost(
		{
			invoke: async <T,>(name: string, args?: Record<string, unknown>) => {
				calls.push([name, args]);
				if (failing.includes(name)) throw 'Web Browser views need the desktop window';
				return null as T;
			},
			listen: async (event, handler) => {
				handlers.set(event, handler);
				return () => {
					unlistened++;
					handlers.delete(event);
				};
			},
			openExternal: async (url) => void opened.push(url)
		},
		new WebBrowserSessions()
	);
	const persisted: [string, string, string][] = [];
	const newWindows: string[] = [];
	host.bindWebBrowserPersistence((id, url, title) => void persisted.push([id, url, title]));
	host.bindWebBrowserNewWindow((url) => void newWindows.push(url));
	const send = (event: string, payload: unknown) => handlers.get(event)?.(payload);
	return { host, calls, handlers, opened, persisted, newWindows, send, unlistened: () => unlistened };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('WebBrowserHost commands', () => {
	it('creates the view under its label, then follows, navigates and steers it', async () => {
		const t = setup();
		await t.host.syncWebBrowserWebviewBounds('i 1', rect, true);
		expect(t.calls).toEqual([]);
		await t.host.ensureWebBrowserWebview('i 1', 'https://a.test/', rect);
		expect(t.host.hasWebBrowserWebview('i 1')).toBe(true);
		expect(t.host.sessions.get('i 1')).toEqual({ urls: ['https://a.test/'], index: 0, title: '' });
		await t.host.syncWebBrowserWebviewBounds('i 1', rect, false);
		await t.host.navigateWebBrowserWebview('i 1', 'https://b.test/');
		await t.host.webBrowserGoBack('i 1');
		await t.host.webBrowserGoForward('i 1');
		await t.host.webBrowserReload('i 1');
		const label = 'wb-i-1';
		expect(t.calls).toEqual([
			['create_web_browser_webview_cmd', { label, url: 'https://a.test/', ...rect }],
			['set_web_browser_webview_bounds_cmd', { label, ...rect, visible: false }],
			['navigate_web_browser_webview_cmd', { label, url: 'https://b.test/' }],
			['web_browser_go_back_cmd', { label }],
			['web_browser_go_forward_cmd', { label }],
			['web_browser_reload_cmd', { label }]
		]);
	});

	it('sends null for an empty address, and a failed create leaves no view', async () => {
		const t = setup(['create_web_browser_webview_cmd']);
		await expect(t.host.ensureWebBrowserWebview('x', '', rect)).rejects.toBeDefined();
		expect(t.calls[0][1]).toMatchObject({ url: null });
		expect(t.host.hasWebBrowserWebview('x')).toBe(false);
		expect(t.host.sessions.get('x')).toBeUndefined();
	});

	it('destroys only a view it made, ignoring errors, and forgets the history', async () => {
		const t = setup(['destroy_web_browser_webview_cmd']);
		t.host.sessions.ensureHistory('gone', 'https://a.test/');
		await t.host.destroyWebBrowserModuleInstance('gone');
		expect(t.calls).toEqual([]);
		expect(t.host.sessions.get('gone')).toBeUndefined();
		await t.host.ensureWebBrowserWebview('v', 'https://a.test/', rect);
		await expect(t.host.destroyWebBrowserModuleInstance('v')).resolves.toBeUndefined();
		expect(t.calls.at(-1)).toEqual(['destroy_web_browser_webview_cmd', { label: 'wb-v' }]);
		expect(t.host.hasWebBrowserWebview('v')).toBe(false);
	});

	it('closes a view whose creation finished after its instance was destroyed', async () => {
		const t = setup();
		const creating = t.host.ensureWebBrowserWebview('late', 'https://a.test/', rect);
		await t.host.destroyWebBrowserModuleInstance('late');
		await creating;
		expect(t.calls.map(([name]) => name)).toEqual(['create_web_browser_webview_cmd', 'destroy_web_browser_webview_cmd']);
		expect(t.host.hasWebBrowserWebview('late')).toBe(false);
	});
});

describe('WebBrowserHost listeners', () => {
	it('listens once to the three events and stops', async () => {
		const t = setup();
		t.host.startWebBrowserNativeListeners();
		t.host.startWebBrowserNativeListeners();
		await settle();
		expect([...t.handlers.keys()]).toEqual(['web-browser-navigated', 'web-browser-new-window', 'web-browser-os-url']);
		t.host.stopWebBrowserNativeListeners();
		expect(t.unlistened()).toBe(3);
		t.host.startWebBrowserNativeListeners();
		await settle();
		expect(t.handlers.size).toBe(3);
	});

	it('moves the history and reports the state of "wb-" views only', async () => {
		const t = setup();
		t.host.startWebBrowserNativeListeners();
		await settle();
		t.send('web-browser-navigated', { label: 'wb-c1', url: 'https://a/', title: 'A' });
		t.send('web-browser-navigated', { label: 'wb-c1', url: 'https://b/', title: '' });
		t.send('web-browser-navigated', { label: 'wb-c1', url: 'https://a/', title: 'A again' });
		expect(t.host.sessions.get('c1')).toEqual({ urls: ['https://a/', 'https://b/'], index: 0, title: 'A again' });
		t.send('web-browser-navigated', { label: 'main', url: 'https://m/', title: 'M' });
		t.send('web-browser-navigated', { label: 'wb-c1', url: 5, title: 'bad' });
		t.send('web-browser-navigated', null);
		expect(t.persisted).toEqual([
			['c1', 'https://a/', 'A'],
			['c1', 'https://b/', ''],
			['c1', 'https://a/', 'A again']
		]);
		await t.host.destroyWebBrowserModuleInstance('c1');
		t.send('web-browser-navigated', { label: 'wb-c1', url: 'https://c/', title: 'C' });
		expect(t.host.sessions.get('c1')).toBeUndefined();
		expect(t.persisted).toHaveLength(3);
	});

	it('opens web addresses a page asks a new window for, and hands mail and telephone links to the system', async () => {
		const t = setup();
		t.host.startWebBrowserNativeListeners();
		await settle();
		for (const url of ['https://n.test/', 'mailto:a@n.test', 'javascript:void(0)']) t.send('web-browser-new-window', { url });
		for (const url of ['mailto:a@n.test', 'tel:+1', 'https://n.test/', 'file:///etc']) t.send('web-browser-os-url', { url });
		await settle();
		expect(t.newWindows).toEqual(['https://n.test/']);
		expect(t.opened).toEqual(['mailto:a@n.test', 'tel:+1']);
	});
});
