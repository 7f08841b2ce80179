// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	applyHistoryNavigated,
	canGoBack,
	canGoForward,
	classifyUrl,
	floatingOverlayCoversHost,
	instanceIdOfLabel,
	navigatedState,
	normalizeWebBrowserState,
	parseSubmittedHttpUrl,
	rectsOverlap,
	visitDisposition,
	webBrowserCenterTabIdentity,
	webBrowserTabTitle,
	webBrowserWebviewLabel,
	type WebBrowserHistory
} from './web-browser.logic';

describe('addresses', () => {
	it.each([
		['', 'blank'],
		['  about:blank ', 'blank'],
		['about:config', 'blank'],
		['HTTPS://Example.com/', 'http'],
		['http://localhost:8080/', 'http'],
		['mailto:a@b.test', 'mailto'],
		['tel:+123', 'tel'],
		['file:///etc/hosts', 'file'],
		['ftp://host/', 'other'],
		['example.com', 'other'],
		['localhost:3000/x', 'other']
	])('classifyUrl(%j) is %s', (text, kind) => {
		expect(classifyUrl(text)).toBe(kind);
	});

	it.each([
		['example.test', 'https://example.test'],
		['  Example.test/path?q=1 ', 'https://Example.test/path?q=1'],
		['localhost:5173/app', 'http://localhost:5173/app'],
		['LOCALHOST', 'http://LOCALHOST'],
		['127.0.0.1:8080', 'http://127.0.0.1:8080'],
		['[::1]:8080/x', 'http://[::1]:8080/x'],
		['http://a.test/', 'http://a.test/'],
		['HTTPS://a.test', 'HTTPS://a.test'],
		['mailto:someone@example.test', null],
		['tel:+4912345', null],
		['file:///etc/passwd', null],
		['about:blank', null],
		['', null],
		['two words', null],
		['javascript:alert(1)', null]
	])('parseSubmittedHttpUrl(%j) is %j', (text, parsed) => {
		expect(parseSubmittedHttpUrl(text)).toBe(parsed);
	});

	it.each([
		['https://a.test/', 'browser'],
		['a.test', 'browser'],
		['mailto:x@a.test', 'os'],
		['tel:123', 'os'],
		['file:///tmp', 'rejected'],
		['not a url', 'rejected']
	])('visitDisposition(%j) is %s', (text, disposition) => {
		expect(visitDisposition(text)).toBe(disposition);
	});
});

describe('state', () => {
	it.each([
		[{ url: 'https://a/', title: 'A' }, { url: 'https://a/', title: 'A' }],
		[{ url: 'https://a/', title: 5 }, { url: 'https://a/', title: '' }],
		[{ title: 'no url' }, { url: '', title: '' }],
		[null, { url: '', title: '' }],
		['https://a/', { url: '', title: '' }]
	])('normalizes %j', (value, state) => {
		expect(normalizeWebBrowserState(value)).toEqual(state);
	});

	it.each([
		[{ url: 'https://news.example.test/a', title: '  Front page ' }, 'Front page'],
		[{ url: 'https://news.example.test/a', title: '   ' }, 'news.example.test'],
		[{ url: '', title: '' }, 'Web Browser'],
		[undefined, 'Web Browser'],
		[{ url: 'not parsed', title: '' }, 'not parsed']
	])('tab title of %j is %j', (state, title) => {
		expect(webBrowserTabTitle(state)).toBe(title);
	});

	it('gives a shown address an identity and an empty browser none', () => {
		expect(webBrowserCenterTabIdentity({ url: ' https://a.test/ ', title: 'x' })).toBe('https://a.test/');
		expect(webBrowserCenterTabIdentity({ url: '', title: 'x' })).toBeNull();
		expect(webBrowserCenterTabIdentity(undefined)).toBeNull();
	});

	it('keeps the known title when a report has none, and stores about:blank as empty', () => {
		expect(navigatedState({ url: 'https://a/', title: 'A' }, 'https://b/', '')).toEqual({ url: 'https://b/', title: 'A' });
		expect(navigatedState({ url: 'https://a/', title: 'A' }, 'about:blank', 'B')).toEqual({ url: '', title: 'B' });
		expect(navigatedState(undefined, 'https://b/', '')).toEqual({ url: 'https://b/', title: '' });
	});
});

describe('labels', () => {
	it('follows the "wb-" rule both ways', () => {
		expect(webBrowserWebviewLabel('mod:browser/1 x.é')).toBe('wb-mod:browser/1-x--');
		expect(instanceIdOfLabel('wb-abc')).toBe('abc');
		expect(instanceIdOfLabel('main')).toBeNull();
	});
});

describe('overlay cover', () => {
	const host = { x: 100, y: 100, width: 200, height: 100 };
	it.each([
		['overlapping', { x: 250, y: 150, width: 100, height: 100 }, true],
		['inside', { x: 150, y: 120, width: 10, height: 10 }, true],
		['touching the right edge only', { x: 300, y: 100, width: 50, height: 50 }, false],
		['touching the bottom edge only', { x: 100, y: 200, width: 50, height: 50 }, false],
		['elsewhere', { x: 0, y: 0, width: 50, height: 50 }, false],
		['thinner than a pixel', { x: 150, y: 150, width: 0.5, height: 40 }, false],
		['without height', { x: 150, y: 150, width: 40, height: 0 }, false]
	])('%s', (_name, overlay, covers) => {
		expect(floatingOverlayCoversHost(host, [overlay])).toBe(covers);
	});

	it('needs only one covering overlay and is symmetric', () => {
		const far = { x: 1000, y: 1000, width: 10, height: 10 };
		const near = { x: 110, y: 110, width: 10, height: 10 };
		expect(floatingOverlayCoversHost(host, [far, near])).toBe(true);
		expect(floatingOverlayCoversHost(host, [])).toBe(false);
		expect(rectsOverlap(near, host)).toBe(rectsOverlap(host, near));
	});
});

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
