import { describe, expect, it, vi } from 'vitest';
import { buildFramedPage, folderAssetUrl, framePolicy, type FrameResourceFetch } from './html-page';

const ORIGIN = 'http://127.0.0.1:4000';
const PATH = '/home/u/site dir/index.html';
const BASE = 'http://127.0.0.1:4000/__quorex/asset/home/u/site%20dir/';

const files: Record<string, { type: string; text: string }> = {
	[`${BASE}pic.png`]: { type: 'image/png', text: 'PNG' },
	[`${BASE}css/site.css`]: { type: 'text/css', text: 'body { background: url(../bg.png); } @import "more.css";' },
	[`${BASE}bg.png`]: { type: 'image/png', text: 'BG' },
	[`${BASE}css/more.css`]: { type: 'text/css', text: 'p { color: red }' }
};

const fetcher = (): FrameResourceFetch & ReturnType<typeof vi.fn> =>
	vi.fn(async (url: string) => {
		const file = files[url];
		return file ? { type: file.type, bytes: new TextEncoder().encode(file.text) } : null;
	}) as never;

const build = (source: string, fetchResource = fetcher()) => buildFramedPage(source, { origin: ORIGIN, path: PATH, fetchResource });
const parse = (html: string) => new DOMParser().parseFromString(html, 'text/html');
const dataText = (url: string) => atob(url.slice(url.indexOf(',') + 1));

describe('the framed page', () => {
	it.each([
		['a fragment without head or html', '<p>Hello</p>'],
		['a head tag in capitals with attributes', '<!DOCTYPE html><HTML><HEAD lang="en" data-x="<head>"><TITLE>t</TITLE></HEAD><BODY><p>Hello</p></BODY></HTML>'],
		['an html tag without head', '<html><body><p>Hello</p></body></html>'],
		['content before the head', '<img src="https://tracker.example/x.gif"><head><title>t</title></head><p>Hello</p>']
	])('%s gets the base, the policy and the scrollbar style first in its head', async (_, source) => {
		const doc = parse(await build(source));
		const [base, meta, style] = [...doc.head.children];
		expect(base.outerHTML).toBe(`<base href="${BASE}">`);
		expect(meta.getAttribute('http-equiv')).toBe('Content-Security-Policy');
		expect(meta.getAttribute('content')).toBe(framePolicy(ORIGIN));
		expect(style.hasAttribute('data-quorex-preview-scrollbars')).toBe(true);
		expect(doc.body.textContent).toContain('Hello');
	});

	it('allows no script and no remote source', () => {
		const policy = framePolicy(ORIGIN);
		expect(policy).toContain("default-src 'none'");
		expect(policy).toContain("script-src 'none'");
		expect(policy).not.toMatch(/https?:(?!\/\/127\.0\.0\.1:4000\/__quorex\/asset\/)/);
		expect(policy).toContain(`img-src ${ORIGIN}/__quorex/asset/ data: blob:`);
	});

	it('inlines local images and style sheets, with the sheets’ own references, and leaves remote ones', async () => {
		const fetchResource = fetcher();
		const page = await build(
			'<link rel="stylesheet" href="css/site.css"><img src="pic.png" srcset="pic.png 2x"><img src="https://example.com/a.png"><div style="background:url(\'bg.png\')"></div>',
			fetchResource
		);
		const doc = parse(page);
		const [local, remote] = [...doc.querySelectorAll('img')];
		expect(local.getAttribute('src')).toBe(`data:image/png;base64,${btoa('PNG')}`);
		expect(local.hasAttribute('srcset')).toBe(false);
		expect(remote.getAttribute('src')).toBe('https://example.com/a.png');
		const css = dataText(doc.querySelector('link')!.getAttribute('href')!);
		expect(css).toContain(`url("data:image/png;base64,${btoa('BG')}")`);
		expect(dataText(css.match(/@import url\("([^"]+)"\)/)![1])).toBe('p { color: red }');
		expect(doc.querySelector('div')!.getAttribute('style')).toContain(`data:image/png;base64,${btoa('BG')}`);
		// One fetch per address, however often it is named.
		expect(fetchResource.mock.calls.map(([url]) => url).sort()).toEqual(Object.keys(files).sort());
	});

	it('fetches nothing outside the local-file route and drops automatic navigation', async () => {
		const fetchResource = fetcher();
		const doc = parse(
			await build('<meta http-equiv="Refresh" content="0; url=https://example.com/"><img src="../../../../ipc/read_text_file_cmd"><p>x</p>', fetchResource)
		);
		expect(doc.querySelector('meta[http-equiv="Refresh"]')).toBeNull();
		expect(fetchResource).not.toHaveBeenCalled();
	});

	it('keeps a folder’s slashes in its address and encodes its names', () => {
		expect(folderAssetUrl(ORIGIN, '/a b/#c?')).toBe(`${ORIGIN}/__quorex/asset/a%20b/%23c%3F/`);
		expect(folderAssetUrl(ORIGIN, '/')).toBe(`${ORIGIN}/__quorex/asset/`);
	});
});
