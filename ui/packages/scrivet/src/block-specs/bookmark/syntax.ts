import type { EditorBlock } from '../../model/types';
import { safeHref } from '../../inline-specs/safe-href';

export interface BookmarkBlockData {
	url: string;
	title: string | null;
	description: string | null;
	image: string | null;
	favicon: string | null;
}

export function unescapeBookmarkAttr(v: string): string {
	return v.replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

export function escapeBookmarkAttr(v: string): string {
	return v.replace(/&/g, '&amp;').replace(/"/g, '&quot;');
}

function isWebAddress(v: string): boolean {
	try {
		const u = new URL(v);
		return u.protocol === 'http:' || u.protocol === 'https:';
	} catch {
		return false;
	}
}

export function parseBookmarkLine(line: string): BookmarkBlockData | null {
	const m = /^\s*<bookmark\s([\s\S]*?)\s*\/>\s*$/i.exec(line);
	if (!m) return null;
	const attrs = new Map<string, string>();
	for (const a of m[1].matchAll(/([a-zA-Z]+)\s*=\s*"([^"]*)"/g)) attrs.set(a[1].toLowerCase(), unescapeBookmarkAttr(a[2]));
	const url = attrs.get('url')?.trim();
	if (!url || !isWebAddress(url)) return null;
	const text = (k: string) => {
		const v = attrs.get(k)?.trim();
		return v ? v : null;
	};
	const address = (k: string) => {
		const v = attrs.get(k)?.trim();
		return v && safeHref(v) ? v : null;
	};
	return { url, title: text('title'), description: text('description'), image: address('image'), favicon: address('favicon') };
}

export function serializeBookmarkData(d: BookmarkBlockData): string {
	let s = `<bookmark url="${escapeBookmarkAttr(d.url)}"`;
	for (const k of ['title', 'description', 'image', 'favicon'] as const) {
		const v = d[k];
		if (v && v.trim() !== '') s += ` ${k}="${escapeBookmarkAttr(v.trim())}"`;
	}
	return s + ' />';
}

export function serializeBookmarkBlock(block: EditorBlock): string {
	return serializeBookmarkData(block.data);
}

export function bookmarkFingerprint(block: EditorBlock): string {
	const d = block.data as BookmarkBlockData;
	return `bookmark:${[d.url, d.title, d.description, d.image, d.favicon].map((v) => v ?? '').join(':')}`;
}
