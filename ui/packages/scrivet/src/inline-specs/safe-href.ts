// The one address test of inline links, images and bookmark pictures.
export function safeHref(raw: string | null | undefined): string | null {
	if (raw == null) return null;
	const href = raw.trim();
	if (href === '') return null;
	const lower = href.toLowerCase();
	if (lower.startsWith('javascript:') || lower.startsWith('data:') || lower.startsWith('vbscript:')) return null;
	if (href.startsWith('//')) return null;
	const scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(href);
	if (!scheme) return href;
	const s = scheme[1].toLowerCase();
	return s === 'http' || s === 'https' || s === 'mailto' ? href : null;
}

/** Address test of the URL form of inline icons. */
export function isAllowedUrlFormIconHref(raw: string): boolean {
	const href = raw.trim();
	if (href === '' || /[<>]/.test(href)) return false;
	const lower = href.toLowerCase();
	for (const p of ['javascript:', 'data:', 'vbscript:', 'file:', 'mailto:']) if (lower.startsWith(p)) return false;
	if (href.startsWith('//')) return false;
	const scheme = /^([a-zA-Z][a-zA-Z0-9+.-]*):/.exec(href);
	if (!scheme) return true;
	const s = scheme[1].toLowerCase();
	return s === 'http' || s === 'https';
}
