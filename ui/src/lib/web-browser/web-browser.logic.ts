// Pure rules of the Web Browser module: its state, labels, addresses, history and overlay cover.
import { WEB_BROWSER_LABEL_PREFIX } from './web-browser.constants';

export interface WebBrowserState {
	url: string;
	title: string;
}

export interface WebBrowserHistory {
	urls: string[];
	index: number;
	title: string;
}

export interface Rect {
	x: number;
	y: number;
	width: number;
	height: number;
}

export type UrlKind = 'blank' | 'http' | 'mailto' | 'tel' | 'file' | 'other';
export type VisitDisposition = 'browser' | 'os' | 'rejected';

export const defaultWebBrowserState = (): WebBrowserState => ({ url: '', title: '' });

export function isWebBrowserState(value: unknown): value is WebBrowserState {
	return typeof value === 'object' && value !== null && typeof (value as { url?: unknown }).url === 'string';
}

export function normalizeWebBrowserState(value: unknown): WebBrowserState {
	if (!isWebBrowserState(value)) return defaultWebBrowserState();
	const title = (value as { title?: unknown }).title;
	return { url: value.url, title: typeof title === 'string' ? title : '' };
}

/** The child view's label: "wb-" and the instance id with every character other than ASCII letters, digits, "/", ":", "_" and "-" made "-". */
export function webBrowserWebviewLabel(instanceId: string): string {
	return WEB_BROWSER_LABEL_PREFIX + instanceId.replace(/[^A-Za-z0-9/:_-]/g, '-');
}

/** The instance id a label names, or null for a label that is no web-browser view's. */
export function instanceIdOfLabel(label: string): string | null {
	return label.startsWith(WEB_BROWSER_LABEL_PREFIX) ? label.slice(WEB_BROWSER_LABEL_PREFIX.length) : null;
}

function parseAbsolute(text: string): URL | null {
	try {
		return new URL(text);
	} catch {
		return null;
	}
}

export function classifyUrl(text: string): UrlKind {
	const trimmed = text.trim();
	if (trimmed === '' || trimmed === 'about:blank') return 'blank';
	const url = parseAbsolute(trimmed);
	if (!url) return 'other';
	switch (url.protocol.slice(0, -1).toLowerCase()) {
		case 'http':
		case 'https':
			return 'http';
		case 'mailto':
			return 'mailto';
		case 'tel':
			return 'tel';
		case 'file':
			return 'file';
		case 'about':
			return 'blank';
		default:
			return 'other';
	}
}

const SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;
const LOOPBACK_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]']);

/** The host part of typed text: up to the first "/", then up to the first ":" outside an IPv6 bracket. */
function typedHost(text: string): string {
	const authority = text.split('/', 1)[0];
	if (authority.startsWith('[')) {
		const close = authority.indexOf(']');
		if (close >= 0) return authority.slice(0, close + 1).toLowerCase();
	}
	return authority.split(':', 1)[0].toLowerCase();
}

/** A typed address as an http(s) address, or null when it cannot be one. */
export function parseSubmittedHttpUrl(text: string): string | null {
	const trimmed = text.trim();
	if (trimmed === '') return null;
	if (SCHEME.test(trimmed)) {
		const kind = classifyUrl(trimmed);
		if (kind === 'http') return trimmed;
		if (kind !== 'other') return null;
	}
	const prefixed = (LOOPBACK_HOSTS.has(typedHost(trimmed)) ? 'http://' : 'https://') + trimmed;
	return classifyUrl(prefixed) === 'http' ? prefixed : null;
}

export function visitDisposition(text: string): VisitDisposition {
	const kind = classifyUrl(text);
	if (kind === 'http') return 'browser';
	if (kind === 'mailto' || kind === 'tel') return 'os';
	return parseSubmittedHttpUrl(text) !== null ? 'browser' : 'rejected';
}

export function urlsMatch(a: string, b: string): boolean {
	return a.trim() === b.trim();
}

export function webBrowserTabTitle(state: unknown): string {
	const { url, title } = normalizeWebBrowserState(state);
	if (title.trim() !== '') return title.trim();
	if (url === '') return 'Web Browser';
	return parseAbsolute(url)?.hostname || url;
}

/** The trimmed address, so a tab showing it is focused again; none for an empty browser. */
export function webBrowserCenterTabIdentity(state: unknown): string | null {
	const url = normalizeWebBrowserState(state).url.trim();
	return url === '' ? null : url;
}

export function rectsOverlap(a: Rect, b: Rect): boolean {
	return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

export function floatingOverlayCoversHost(host: Rect, overlays: readonly Rect[]): boolean {
	return overlays.some((o) => o.width >= 1 && o.height >= 1 && rectsOverlap(host, o));
}

function addressOf(url: string): string {
	return url === 'about:blank' ? '' : url;
}

/** The history after a navigation to `url` with `title`; "about:blank" counts as no address. */
export function applyHistoryNavigated(
	history: WebBrowserHistory | undefined,
	url: string,
	title: string
): WebBrowserHistory {
	const address = addressOf(url);
	if (!history) return { urls: address ? [address] : [], index: 0, title };
	const nextTitle = title || history.title;
	const { urls, index } = history;
	if (!address || urls[index] === address) return { urls: [...urls], index, title: nextTitle };
	if (index > 0 && urls[index - 1] === address) return { urls: [...urls], index: index - 1, title: nextTitle };
	if (index + 1 < urls.length && urls[index + 1] === address)
		return { urls: [...urls], index: index + 1, title: nextTitle };
	const kept = urls.slice(0, index + 1);
	kept.push(address);
	return { urls: kept, index: kept.length - 1, title: nextTitle };
}

/** The stored state after a navigated report: a report without a title keeps the known one. */
export function navigatedState(previous: unknown, url: string, title: string): WebBrowserState {
	return { url: addressOf(url), title: title || normalizeWebBrowserState(previous).title };
}

export function canGoBack(history: WebBrowserHistory | undefined): boolean {
	return !!history && history.index > 0;
}

export function canGoForward(history: WebBrowserHistory | undefined): boolean {
	return !!history && history.index < history.urls.length - 1;
}
