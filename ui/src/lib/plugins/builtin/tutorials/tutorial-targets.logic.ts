// The elements tutorial steps point at: each carries its id in `data-tour`.

export const TUTORIAL_TOUR_TARGETS = [
	'navigator',
	'navigator-workspaces',
	'navigator-favorites',
	'file-browser',
	'preview-module',
	'module-panel-left',
	'module-panel-right',
	'module-tab-bar-left',
	'module-tab-bar-right',
	'center-tab-group',
	'pathbar-new',
	'pathbar-view-mode',
	'pathbar-sort-filter',
	'pathbar-view-config',
	'pathbar-search',
	'panel-toggles',
	'header-help',
	'left-panel-footer-settings',
	'saved-view-strip',
	'details-add-property',
	'tour-file-row',
	'markdown-editor',
	'file-note-module'
] as const;

export type TutorialTourTarget = (typeof TUTORIAL_TOUR_TARGETS)[number];

/** Hidden, inert or undrawn elements (or inside such) are no target; else it needs a box. */
export function isVisibleTourTarget(element: Element): boolean {
	for (let el: Element | null = element; el; el = el.parentElement) {
		if ((el as HTMLElement).hidden || el.hasAttribute('inert')) return false;
		const style = getComputedStyle(el);
		if (style.display === 'none' || style.visibility === 'hidden' || style.visibility === 'collapse') return false;
	}
	const r = element.getBoundingClientRect();
	return r.width > 0 && r.height > 0;
}

export function findVisibleTourTarget(id: string, root: ParentNode = document): Element | null {
	for (const el of root.querySelectorAll('[data-tour]')) if (el.getAttribute('data-tour') === id && isVisibleTourTarget(el)) return el;
	return null;
}

/** Looks the target up each time the card measures it. */
export const tourTarget = (id: string) => () => findVisibleTourTarget(id);

/** Resolves once the target is on screen, or after `timeoutMs` without it (not a failure). */
export async function waitForVisibleTourTarget(id: string, timeoutMs = 4_000, stepMs = 60): Promise<boolean> {
	const started = Date.now();
	while (findVisibleTourTarget(id) === null) {
		if (Date.now() - started >= timeoutMs) return false;
		await new Promise((resolve) => setTimeout(resolve, stepMs));
	}
	return true;
}
