// Task states as the status checkbox shows them; cycling never reaches `other`.
import type { StatusCheckboxStateDef } from 'brenmoor-ui';
import type { TaskState } from '../list-item/syntax';
import { samePlaceFree } from '../../model/moves';

export const TASK_CHECKBOX_CYCLE: readonly StatusCheckboxStateDef[] = Object.freeze([
	{ key: 'todo', label: 'Todo' },
	{ key: 'in_progress', label: 'In progress', icon: 'brenmoor-mono:refresh', color: 'var(--color-option-yellow)' },
	{ key: 'deferred', label: 'Deferred', icon: 'brenmoor-mono:arrow-right', color: 'var(--color-option-orange)' },
	{ key: 'done', label: 'Done', icon: 'brenmoor-mono:check', color: 'var(--color-option-green)' }
]);

/** The state after a press: a plain press snaps (done to todo, anything else to done), Ctrl or Meta steps. */
export function nextTaskState(current: TaskState, step: boolean): TaskState {
	if (current === 'other') return 'todo';
	if (!step) return current === 'done' ? 'todo' : 'done';
	const keys = TASK_CHECKBOX_CYCLE.map((s) => s.key as TaskState);
	return keys[(keys.indexOf(current) + 1) % keys.length];
}

/**
 * The number each numbered sibling shows, in one pass: its own, else one more than the numbered items
 * directly before it; null for every other block.
 */
export function listOrdinalsShown(siblings: { type: string; data: { ordered?: boolean; ordinalValue?: number } }[]): (number | null)[] {
	return listOrdinalsBetween(siblings, 0, siblings.length);
}

/** The numbers of `siblings[from, to)`, as `listOrdinalsShown` gives them, the first one at index 0. */
export function listOrdinalsBetween(siblings: { type: string; data: { ordered?: boolean; ordinalValue?: number } }[], from: number, to: number): (number | null)[] {
	const out: (number | null)[] = new Array(to - from);
	let run = 0;
	// Only `[from, to)` is asked for: counting starts at the first item of the run `from` lies in.
	let start = from;
	while (start > 0 && siblings[start - 1].type === 'listItem') start--;
	for (let i = start; i < to; i++) {
		const b = siblings[i];
		let shown: number | null = null;
		if (b.type !== 'listItem') run = 0;
		else {
			// Numbering does not depend on the place: a moved item is read without moving its content.
			const { data } = samePlaceFree(b);
			if (!data.ordered) run = 0;
			else {
				const own = data.ordinalValue;
				shown = typeof own === 'number' ? own : run + 1;
				run++;
			}
		}
		if (i >= from) out[i - from] = shown;
	}
	return out;
}
