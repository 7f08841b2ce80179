// What a pick on the main window reports about the element under the pointer.
import { getHelpSpotRecord, getHelpSpotRecords } from '$lib/help/load-help-spots';
import { getAuthorTutorialRecords } from '$lib/plugins/builtin/tutorials/load-tutorials';
import type { AuthorPickMode, AuthorSelectionPickPayload, AuthorSourceLoc } from '../author-types';

/** The element's text, trimmed, white-space runs as one space, at most 80 characters. */
export function textPreviewOf(element: Element): string {
	return (element.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 80);
}

/** The source location a component compiler in development mode leaves on its elements. */
function sourceLocOf(element: Element): AuthorSourceLoc | null {
	const loc = (element as { __svelte_meta?: { loc?: { file?: string; line?: number; column?: number } } }).__svelte_meta?.loc;
	if (!loc?.file || typeof loc.line !== 'number' || typeof loc.column !== 'number') return null;
	return { file: loc.file, line: loc.line, column: loc.column + 1 };
}

/** The host file the catalogues record for a help id or a tutorial target. */
export function catalogueHostFile(helpId: string | null, tourTargetId: string | null): string | null {
	if (helpId) {
		const host = getHelpSpotRecord(helpId)?.hostFile;
		if (host) return host;
	}
	if (tourTargetId) {
		const spot = getHelpSpotRecords().find((s) => s.tourTargetId === tourTargetId && s.hostFile);
		if (spot) return spot.hostFile;
		for (const t of getAuthorTutorialRecords()) {
			const step = t.steps.find((s) => s.tourTargetId === tourTargetId && s.hostFile);
			if (step?.hostFile) return step.hostFile;
		}
	}
	return null;
}

export function pickPayload(element: Element, sessionId: string, mode: AuthorPickMode): AuthorSelectionPickPayload {
	const helpId = element.closest('[data-help-id]')?.getAttribute('data-help-id') || null;
	const tourTargetId = element.closest('[data-tour]')?.getAttribute('data-tour') || null;
	const sourceLoc = sourceLocOf(element);
	return {
		sessionId,
		mode,
		dataHelpId: helpId,
		helpId,
		dataTour: tourTargetId,
		tourTargetId,
		tagName: element.tagName.toLowerCase(),
		ariaLabel: element.getAttribute('aria-label'),
		className: element.getAttribute('class') ?? '',
		textPreview: textPreviewOf(element),
		hostFileHint: sourceLoc?.file ?? catalogueHostFile(helpId, tourTargetId),
		sourceLoc
	};
}
