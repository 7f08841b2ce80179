// The page an HTML preview puts into its sandboxed frame. The frame has an opaque origin and no
// scripts; its own requests to the local-file route carry no session cookie (the route refuses
// them), so the images, media, fonts and style sheets the page names by relative address are
// fetched here and handed to the frame as data: URLs (a blob: URL of this page is refused there).
import { LOCAL_FILE_ROUTE, ownFileRoute } from '$lib/app/local-files';

/** Per resource, in total, and how many: a page cannot make the preview fetch without end. */
export const FRAME_RESOURCE_LIMITS = { bytes: 16 * 1024 * 1024, totalBytes: 64 * 1024 * 1024, count: 256, cssDepth: 3 };

export const SCROLLBAR_STYLE = [
	'::-webkit-scrollbar { width: 10px; height: 10px; }',
	'::-webkit-scrollbar-track { background: #111111; }',
	'::-webkit-scrollbar-thumb { background: #1f1f1f; }',
	'::-webkit-scrollbar-thumb:hover { background: rgba(0, 0, 0, 0.82); }',
	'html { scrollbar-width: thin; scrollbar-color: #1f1f1f #111111; }'
].join('\n');

/** The local-file address of a folder with its slashes kept, so relative addresses resolve inside it. */
export function folderAssetUrl(origin: string, folder: string): string {
	const segments = folder.split('/').filter((s) => s !== '');
	const encoded = segments.map((s) => encodeURIComponent(s)).join('/');
	return `${origin}${ownFileRoute()}${encoded}${encoded === '' ? '' : '/'}`;
}

export const parentFolder = (path: string) => path.slice(0, Math.max(path.lastIndexOf('/'), 0)) || '/';

/** No script at all; images, media, fonts and styles from the local-file route, data: and blob: only. */
export function framePolicy(origin: string): string {
	const local = `${origin}${LOCAL_FILE_ROUTE}`;
	return [
		"default-src 'none'",
		"script-src 'none'",
		`img-src ${local} data: blob:`,
		`media-src ${local} data: blob:`,
		`font-src ${local} data: blob:`,
		`style-src ${local} 'unsafe-inline' data: blob:`,
		"form-action 'none'"
	].join('; ');
}

/** A fetched resource as the frame may use it: a data: URL, or null when it cannot be had. */
export type FrameResourceFetch = (url: string) => Promise<{ type: string; bytes: Uint8Array } | null>;

export interface FramedPageOptions {
	/** The page's own origin, which serves the local-file route. */
	origin: string;
	/** The HTML file's path; its folder is the base of relative addresses. */
	path: string;
	fetchResource: FrameResourceFetch;
}

function base64(bytes: Uint8Array): string {
	let text = '';
	for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
	return btoa(text);
}

const cssUrlPattern = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"\s]+))\s*\)|@import\s+(?:"([^"]*)"|'([^']*)')/gi;

class ResourceInliner {
	#cache = new Map<string, Promise<string | null>>();
	#total = 0;

	constructor(private readonly options: FramedPageOptions) {}

	/** The local-file address a reference names, or null for any other address. */
	localUrl(reference: string, base: string): URL | null {
		const trimmed = reference.trim();
		if (trimmed === '' || trimmed.startsWith('#') || /^(data|blob|javascript|about|mailto):/i.test(trimmed)) return null;
		let url: URL;
		try {
			url = new URL(trimmed, base);
		} catch {
			return null;
		}
		if (url.origin !== this.options.origin || !url.pathname.startsWith(LOCAL_FILE_ROUTE)) return null;
		url.hash = '';
		return url;
	}

	/** The data: URL of a local resource; null when it is not local, too large or unreadable. */
	inline(url: URL, depth: number): Promise<string | null> {
		const key = url.href;
		let found = this.#cache.get(key);
		if (!found) {
			if (this.#cache.size >= FRAME_RESOURCE_LIMITS.count) return Promise.resolve(null);
			found = this.#load(url, depth);
			this.#cache.set(key, found);
		}
		return found;
	}

	async #load(url: URL, depth: number): Promise<string | null> {
		const fetched = await this.options.fetchResource(url.href).catch(() => null);
		if (!fetched || fetched.bytes.length > FRAME_RESOURCE_LIMITS.bytes) return null;
		if (this.#total + fetched.bytes.length > FRAME_RESOURCE_LIMITS.totalBytes) return null;
		this.#total += fetched.bytes.length;
		const type = fetched.type.split(';')[0].trim().toLowerCase() || 'application/octet-stream';
		if (type === 'text/css') {
			const css = new TextDecoder().decode(fetched.bytes);
			const rewritten = depth < FRAME_RESOURCE_LIMITS.cssDepth ? await this.css(css, url.href, depth + 1) : css;
			return `data:text/css;base64,${base64(new TextEncoder().encode(rewritten))}`;
		}
		return `data:${type};base64,${base64(fetched.bytes)}`;
	}

	/** Style text with every local url() and @import inlined; other addresses stay as written. */
	async css(text: string, base: string, depth: number): Promise<string> {
		const found = [...text.matchAll(cssUrlPattern)];
		const replacements = await Promise.all(
			found.map(async (m) => {
				const reference = m[1] ?? m[2] ?? m[3] ?? m[4] ?? m[5] ?? '';
				const url = this.localUrl(reference, base);
				return url ? this.inline(url, depth) : null;
			})
		);
		let out = '';
		let at = 0;
		found.forEach((m, i) => {
			const data = replacements[i];
			if (data === null || m.index === undefined) return;
			out += text.slice(at, m.index) + (m[0].startsWith('@') ? `@import url("${data}")` : `url("${data}")`);
			at = m.index + m[0].length;
		});
		return out + text.slice(at);
	}
}

const URL_ATTRIBUTES: [string, string][] = [
	['img', 'src'],
	['input', 'src'],
	['source', 'src'],
	['video', 'src'],
	['video', 'poster'],
	['audio', 'src'],
	['track', 'src']
];

/**
 * Builds the framed page: the source parsed (nothing in it runs), a head whose first children are
 * the base, the content-security policy and the scrollbar style (attribute values escaped by the
 * serialiser), local resources inlined, and
 * automatic navigation (meta refresh) removed.
 */
export async function buildFramedPage(source: string, options: FramedPageOptions): Promise<string> {
	const doc = new DOMParser().parseFromString(source, 'text/html');
	const baseHref = folderAssetUrl(options.origin, parentFolder(options.path));
	const inliner = new ResourceInliner(options);
	const jobs: Promise<void>[] = [];

	for (const meta of doc.querySelectorAll('meta[http-equiv]')) {
		if (meta.getAttribute('http-equiv')?.trim().toLowerCase() === 'refresh') meta.remove();
	}
	for (const [tag, attribute] of URL_ATTRIBUTES) {
		for (const el of doc.querySelectorAll(`${tag}[${attribute}]`)) {
			const url = inliner.localUrl(el.getAttribute(attribute) ?? '', baseHref);
			if (!url) continue;
			jobs.push(inliner.inline(url, 0).then((data) => void (data && el.setAttribute(attribute, data))));
		}
	}
	// A srcset would name local files the frame cannot load; the inlined src stands in for it.
	for (const el of doc.querySelectorAll('img[srcset], source[srcset]')) {
		const candidates = (el.getAttribute('srcset') ?? '').split(',').map((c) => c.trim().split(/\s+/)[0]);
		if (candidates.some((c) => inliner.localUrl(c, baseHref))) el.removeAttribute('srcset');
	}
	for (const link of doc.querySelectorAll('link[href]')) {
		const rel = (link.getAttribute('rel') ?? '').toLowerCase().split(/\s+/);
		if (!rel.includes('stylesheet')) continue;
		const url = inliner.localUrl(link.getAttribute('href') ?? '', baseHref);
		if (!url) continue;
		jobs.push(inliner.inline(url, 0).then((data) => void (data && link.setAttribute('href', data))));
	}
	for (const style of doc.querySelectorAll('style')) {
		jobs.push(inliner.css(style.textContent ?? '', baseHref, 0).then((css) => void (style.textContent = css)));
	}
	for (const el of doc.querySelectorAll('[style]')) {
		jobs.push(inliner.css(el.getAttribute('style') ?? '', baseHref, 0).then((css) => el.setAttribute('style', css)));
	}
	await Promise.all(jobs);

	const base = doc.createElement('base');
	base.setAttribute('href', baseHref);
	const policy = doc.createElement('meta');
	policy.setAttribute('http-equiv', 'Content-Security-Policy');
	policy.setAttribute('content', framePolicy(options.origin));
	const scrollbars = doc.createElement('style');
	scrollbars.setAttribute('data-quorex-preview-scrollbars', '');
	scrollbars.textContent = SCROLLBAR_STYLE;
	doc.head.prepend(base, policy, scrollbars);
	return `<!doctype html>\n${doc.documentElement.outerHTML}`;
}
