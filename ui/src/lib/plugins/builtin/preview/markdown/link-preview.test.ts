// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { LINK_PREVIEW_BAD_URL, LINK_PREVIEW_REFUSED, fetchLinkPreview, linkPreviewRefusal } from './link-preview';

describe('fetchLinkPreview', () => {
	it.each([
		['http://localhost:8080/x', LINK_PREVIEW_REFUSED],
		['http://app.localhost/', LINK_PREVIEW_REFUSED],
		['http://127.0.0.1/', LINK_PREVIEW_REFUSED],
		['http://2130706433/', LINK_PREVIEW_REFUSED],
		['http://0.0.0.0/', LINK_PREVIEW_REFUSED],
		['https://10.1.2.3/', LINK_PREVIEW_REFUSED],
		['https://172.20.0.1/', LINK_PREVIEW_REFUSED],
		['https://192.168.1.1/', LINK_PREVIEW_REFUSED],
		['http://169.254.169.254/latest/meta-data', LINK_PREVIEW_REFUSED],
		['http://[::1]/', LINK_PREVIEW_REFUSED],
		['http://[::ffff:127.0.0.1]/', LINK_PREVIEW_REFUSED],
		['http://[fe80::1]/', LINK_PREVIEW_REFUSED],
		['http://[fd00::5]/', LINK_PREVIEW_REFUSED],
		['file:///etc/passwd', LINK_PREVIEW_BAD_URL],
		['not a url', LINK_PREVIEW_BAD_URL],
		['https://172.32.0.1/', null],
		['https://example.com/page', null],
		['http://[2001:db8::1]/', null]
	])('%s', (url, refusal) => {
		expect(linkPreviewRefusal(url)).toBe(refusal);
	});

	it('asks the core only for addresses it may fetch', async () => {
		const invoke = vi.fn(async () => ({ title: 'Example' }));
		await expect(fetchLinkPreview('http://127.0.0.1:9/', invoke as never)).rejects.toThrow(LINK_PREVIEW_REFUSED);
		expect(invoke).not.toHaveBeenCalled();
		expect(await fetchLinkPreview(' https://example.com ', invoke as never)).toEqual({ title: 'Example' });
		expect(invoke).toHaveBeenCalledWith('fetch_link_preview_cmd', { url: 'https://example.com' });
	});
});
