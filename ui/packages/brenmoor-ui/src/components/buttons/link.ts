const UNSAFE_SCHEME = /^(javascript|vbscript):/;

/** Drops addresses that would run script when followed. */
export function safeHref(href: string | undefined): string | undefined {
	if (href === undefined) return undefined;
	// Browsers ignore ASCII whitespace and control characters inside the scheme.
	const scheme = href.replace(/[\u0000-\u0020\u007f]/g, '').toLowerCase();
	return UNSAFE_SCHEME.test(scheme) ? undefined : href;
}

/** A new-tab link gets "noopener noreferrer" unless the caller chose a rel. */
export function linkRel(target: string | undefined, rel: string | undefined): string | undefined {
	if (rel !== undefined) return rel;
	return target === '_blank' ? 'noopener noreferrer' : undefined;
}
