// The saved views bar's rules: which pills the strip shows in the width it has, the name the
// create dialog suggests, and the texts of the view menu's prompts.

/** Space between two items of the strip, in px. */
export const STRIP_GAP_PX = 4;
/** How long "Saved" replaces "Save view" after a save, in ms. */
export const SAVED_CONFIRMATION_MS = 1500;

export interface StripMeasures {
	/** Width left for the strip; 0 or less before it was measured. */
	width: number;
	/** Width of each view's pill, by view id; a missing one means not measured yet. */
	pills: ReadonlyMap<string, number>;
	plus: number;
	create: number;
	more: number;
}

export type StripLayout =
	| { kind: 'all'; shown: string[] }
	| { kind: 'create' }
	| { kind: 'partial'; shown: string[]; hidden: string[] }
	| { kind: 'collapsed' };

function fits(widths: number[], room: number): boolean {
	const total = widths.reduce((sum, w) => sum + w, 0) + STRIP_GAP_PX * Math.max(0, widths.length - 1);
	return total <= room;
}

/** The strip's form for the views in list order; every pill is shown until all are measured. */
export function layoutSavedViewStrip(ids: readonly string[], activeId: string | null, m: StripMeasures): StripLayout {
	const all: StripLayout = { kind: 'all', shown: [...ids] };
	if (m.width <= 0) return ids.length === 0 ? { kind: 'create' } : all;
	if (ids.length === 0) return m.create <= m.width ? { kind: 'create' } : { kind: 'collapsed' };
	const pill = (id: string) => m.pills.get(id);
	if (ids.some((id) => pill(id) === undefined) || m.plus <= 0 || m.more <= 0) return all;
	if (fits([...ids.map((id) => pill(id)!), m.plus], m.width)) return all;
	for (let count = ids.length - 1; count >= 2; count--) {
		const shown = ids.slice(0, count);
		if (activeId && ids.includes(activeId) && !shown.includes(activeId)) shown[count - 1] = activeId;
		if (fits([...shown.map((id) => pill(id)!), m.more, m.plus], m.width)) {
			return { kind: 'partial', shown, hidden: ids.filter((id) => !shown.includes(id)) };
		}
	}
	return { kind: 'collapsed' };
}

/** The "more" drop-down's label and title for a number of hidden views. */
export function moreLabel(hidden: number): { label: string; title: string } {
	return { label: `+ ${hidden} more`, title: `${hidden} more saved views` };
}

/** What the create dialog answers. */
export interface CreateSavedViewChoice {
	name: string;
	viewMode: string;
}

/** The create dialog's suggestion: the mode's name, numbered from 2 while a view has it. */
export function suggestSavedViewName(modeName: string, existingNames: readonly string[]): string {
	const taken = new Set(existingNames.map((n) => n.trim()));
	const base = modeName.trim();
	if (!taken.has(base)) return base;
	for (let n = 2; ; n++) {
		const candidate = `${base} ${n}`;
		if (!taken.has(candidate)) return candidate;
	}
}

export const renamePrompt = (name: string) => ({
	title: 'Rename View',
	message: `Enter a new name for "${name}":`,
	defaultValue: name
});

export const duplicatePrompt = (name: string) => ({
	title: 'Duplicate View',
	message: `Name for the copy of "${name}":`,
	defaultValue: `${name} copy`
});

/** "Save view" and "Revert" show while a view is active and differs, or a save was just confirmed. */
export function showsSaveAndRevert(hasActiveView: boolean, dirty: boolean, confirming: boolean): boolean {
	return hasActiveView && (dirty || confirming);
}

/**
 * The full list after the visible pills were dragged into a new order: the visible views take
 * the places the visible views had, in their new order; hidden views keep their places.
 */
export function writeBackVisibleOrder(fullIds: readonly string[], newVisible: readonly string[]): string[] {
	const visible = new Set(newVisible);
	const next = [...fullIds];
	let k = 0;
	for (let i = 0; i < next.length; i++) if (visible.has(next[i])) next[i] = newVisible[k++];
	return next;
}

/** A list with one item moved, as a live drag shows it. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
	const next = [...list];
	const [item] = next.splice(from, 1);
	next.splice(Math.max(0, Math.min(next.length, to)), 0, item);
	return next;
}

/** A subscription to the shell's "core.layout.settled"; answers its stop. */
export type LayoutSettledSource = (handler: () => void) => () => void;

/**
 * Calls `read` in the next animation frame after it starts, after each resize of `node` and after
 * each settled layout; several of these in one frame read once. Answers the stop.
 */
export function watchBarWidths(node: Element, read: () => void, onLayoutSettled?: LayoutSettledSource): () => void {
	let frame: number | null = null;
	const schedule = () => {
		if (frame !== null) return;
		frame = requestAnimationFrame(() => {
			frame = null;
			read();
		});
	};
	schedule();
	const observer = new ResizeObserver(schedule);
	observer.observe(node);
	const stopSettled = onLayoutSettled?.(schedule);
	return () => {
		observer.disconnect();
		stopSettled?.();
		if (frame !== null) cancelAnimationFrame(frame);
		frame = null;
	};
}

/** An element's width inside its padding. */
export function contentWidth(node: HTMLElement): number {
	const style = getComputedStyle(node);
	return Math.max(0, node.clientWidth - (parseFloat(style.paddingLeft) || 0) - (parseFloat(style.paddingRight) || 0));
}
