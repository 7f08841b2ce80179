// Release-notes rules: version texts, when notes show by themselves, the notes address and answer.

export interface ReleaseNotesPayload {
	version: string;
	release_notes: string;
	release_date: string | null;
}

/** Removes one leading "v", then surrounding white space. */
export function normalizeVersion(version: string): string {
	return (version.startsWith('v') ? version.slice(1) : version).trim();
}

export function shouldAutoShowReleaseNotes(current: string | null, lastDismissed: string | null): boolean {
	const now = normalizeVersion(current ?? '');
	if (now === '' || lastDismissed === null || lastDismissed === '') return false;
	return normalizeVersion(lastDismissed) !== now;
}

export function formatReleaseDate(date: string | null | undefined, locale?: string): string | null {
	if (!date) return null;
	const parsed = new Date(date);
	if (Number.isNaN(parsed.getTime())) return null;
	return parsed.toLocaleDateString(locale, { year: 'numeric', month: 'long', day: 'numeric' });
}

export function releaseNotesUrl(base: string, version: string): string {
	const trimmed = version.startsWith('v') ? version.slice(1) : version;
	return `${base.replace(/\/+$/, '')}/${encodeURIComponent(trimmed)}`;
}

/** The payload of a successful answer, or null when it holds no notes. */
export function readReleaseNotesPayload(body: unknown, askedVersion: string): ReleaseNotesPayload | null {
	if (!body || typeof body !== 'object' || Array.isArray(body)) return null;
	const b = body as Record<string, unknown>;
	if (typeof b.release_notes !== 'string' || b.release_notes.trim() === '') return null;
	return {
		version: typeof b.version === 'string' ? normalizeVersion(b.version) : askedVersion,
		release_notes: b.release_notes.trim(),
		release_date: typeof b.release_date === 'string' ? b.release_date : null
	};
}

/** Only web and mail addresses leave the notes, in the system's own programs. */
export function isExternalLink(href: string | null): href is string {
	return href !== null && /^(https?:|mailto:)/i.test(href.trim());
}
