// The address an element is given: it passes the safe address test first; a relative one is resolved
// against the editor's asset base when there is one, itself taken relative to the page.
import { safeHref } from './safe-href';

export function hrefForDisplay(address: string | null | undefined, assetBase: string | null | undefined): string | null {
	const safe = safeHref(address);
	if (safe === null) return null;
	const base = (assetBase ?? '').trim();
	if (base === '' || /^[a-zA-Z][a-zA-Z0-9+.-]*:/.test(safe) || safe.startsWith('//')) return safe;
	try {
		// The host's asset base is often origin-relative ("/asset/…"), which URL cannot take alone.
		const absoluteBase = new URL(base.endsWith('/') ? base : `${base}/`, globalThis.location?.href);
		return new URL(safe, absoluteBase).href;
	} catch {
		return safe;
	}
}

export function resolveAssetUrlForDom(address: string | null | undefined, assetBase: string | null | undefined): string | null {
	return hrefForDisplay(address, assetBase);
}
