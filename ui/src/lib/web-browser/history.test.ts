import { afterEach, describe, expect, it } from 'vitest';
import {
	applyHistoryNavigated,
	canGoBack,
	canGoForward,
	instanceIdOfLabel,
	startWebBrowserNativeListeners,
	webBrowserLabel,
	type WebBrowserHistory,
	type WebBrowserState,
	type WebBrowserStateSlot
} from './history';

const h = (urls: string[], index: number, title = 't'): WebBrowserHistory => ({ urls, index, title });

describe('applyHistoryNavigated', () => {
	it.each([
		['no history', undefined, 'https://a/', 'A', h(['https://a/'], 0, 'A')],
		['no history, blank', undefined, 'about:blank', 'T', h([], 0, 'T')],
		['blank keeps entries', h(['a', 'b'], 1), 'about:blank', 'N', h(['a', 'b'], 1, 'N')],
		['same entry updates the title', h(['a', 'b'], 1), 'b', 'N', h(['a', 'b'], 1, 'N')],
		['empty title keeps the old one', h(['a'], 0, 'Old'), 'b', '', h(['a', 'b'], 1, 'Old')],
		['previous entry goes back', h(['a', 'b'], 1), 'a', 'x', h(['a', 'b'], 0, 'x')],
		['next entry goes forward', h(['a', 'b'], 0), 'b', 'x', h(['a', 'b'], 1, 'x')],
		['new entry drops the forward ones', h(['a', 'b', 'c'], 0), 'd', 'x', h(['a', 'd'], 1, 'x')]
	])('%s', (_name, before, url, title, after) => {
		expect(applyHistoryNavigated(before, url, title)).toEqual(after);
	});

	it('offers back and forward by position', () => {
		expect([canGoBack(h(['a', 'b'], 1)), canGoForward(h(['a', 'b'], 1))]).toEqual([true, false]);
		expect([canGoBack(h(['a', 'b'], 0)), canGoForward(h(['a', 'b'], 0))]).toEqual([false, true]);
		expect([canGoBack(undefined), canGoForward(undefined)]).toEqual([false, false]);
	});
});

describe('labels', () => {
	it('follows the "wb-" rule both ways', () => {
		expect(webBrowserLabel('mod:browser/1 x.é')).toBe('wb-mod:browser/1-x--');
		expect(instanceIdOfLabel('wb-abc')).toBe('abc');
		expect(instanceIdOfLabel('main')).toBeNull();
	});
});

describe('startWebBrowserNativeListeners', () => {
	let stop: (() => void) | null = null;
	afterEach(() => stop?.());

	function setup() {
		let handler: ((payload: unknown) => void) | null = null;
		const docked = new Map<string, WebBrowserState>();
		const center = new Map<string, WebBrowserState>();
		let saves = 0;
		const slot = (map: Map<string, WebBrowserState>, id: string): WebBrowserStateSlot | undefined =>
			map.has(id) ? { get: () => map.get(id), set: (s) => void map.set(id, s) } : undefined;
		const deps = {
			listen: (event: string, h: (payload: unknown) => void) => {
				expect(event).toBe('web-browser-navigated');
				handler = h;
				return () => (handler = null);
			},
			histories: new Map<string, WebBrowserHistory>(),
			docked: (id: string) => slot(docked, id),
			centerTab: (id: string) => slot(center, id),
			scheduleLayoutSave: () => void saves++
		};
		stop = startWebBrowserNativeListeners(deps);
		return { deps, docked, center, send: (p: unknown) => handler?.(p), saves: () => saves, listening: () => !!handler };
	}

	it('moves the history and stores the state where the instance is', () => {
		const t = setup();
		t.docked.set('d1', { url: '', title: 'Kept' });
		t.center.set('c1', { url: '', title: '' });
		t.send({ label: 'wb-d1', url: 'https://a/', title: '' });
		expect(t.deps.histories.get('d1')).toEqual(h(['https://a/'], 0, ''));
		expect(t.docked.get('d1')).toEqual({ url: 'https://a/', title: 'Kept' });
		expect(t.saves()).toBe(0);
		t.send({ label: 'wb-c1', url: 'about:blank', title: 'Blank' });
		expect(t.center.get('c1')).toEqual({ url: '', title: 'Blank' });
		expect(t.saves()).toBe(1);
		t.send({ label: 'wb-gone', url: 'https://g/', title: 'G' });
		expect(t.deps.histories.get('gone')).toEqual(h(['https://g/'], 0, 'G'));
		t.send({ label: 'main', url: 'https://m/', title: 'M' });
		t.send({ label: 'wb-d1', url: 5, title: 'bad' });
		expect([...t.deps.histories.keys()]).toEqual(['d1', 'c1', 'gone']);
	});

	it('registers once and stops', () => {
		const t = setup();
		expect(startWebBrowserNativeListeners(t.deps)).toBe(stop);
		stop?.();
		stop = null;
		expect(t.listening()).toBe(false);
	});
});
