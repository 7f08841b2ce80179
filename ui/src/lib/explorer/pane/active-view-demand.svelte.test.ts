import { flushSync } from 'svelte';
import { describe, expect, it } from 'vitest';
import { followActiveViewDemand } from './active-view-demand.svelte';

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

type Arrival = 'listing' | 'members' | 'values';
const ARRIVALS: Arrival[] = ['listing', 'members', 'values'];
const orders = (items: Arrival[]): Arrival[][] =>
	items.length <= 1 ? [items] : items.flatMap((first) => orders(items.filter((x) => x !== first)).map((rest) => [first, ...rest]));

// Each restored state names the fields the live view arranges by.
const RESTORED: [string, string[]][] = [
	['a saved view', ['prop_cost', 'level', 'name']],
	['a filter', ['cost']],
	['a group', ['level']],
	['a column set with a calculation', ['prop_cost']],
	['a sort', ['cost']]
];

/** A pane whose view state is restored first; the listing, members and values then arrive in `order`. */
function restoredPane(fieldIds: string[]) {
	const state = $state({ files: [] as string[], members: null as Set<string> | null });
	const demanded = new Set<string>();
	const values = new Map<string, number>();
	let answering = false;
	const answer = () => {
		if (answering) for (const file of demanded) values.set(file, file === 'b' ? 30 : 4);
	};
	const stop = followActiveViewDemand({
		inWorkspace: () => true,
		view: () => ({ files: state.files, fieldIds }),
		members: () => state.members,
		// The core answers only the cells of members it knows.
		place: () => {
			for (const file of state.files) if (state.members?.has(file)) demanded.add(file);
			answer();
		}
	});
	const arrive: Record<Arrival, () => void> = {
		listing: () => (state.files = ['a', 'b', 'c']),
		members: () => (state.members = new Set(['a', 'b', 'c'])),
		values: () => {
			answering = true;
			answer();
		}
	};
	return { arrive, values, stop };
}

describe('a view restored before its data arrives', () => {
	const cases = RESTORED.flatMap(([what, fieldIds]) => orders(ARRIVALS).map((order) => [what, order.join(', '), fieldIds, order] as const));
	it.each(cases)('%s, then %s: every listed member has its value', async (_what, _order, fieldIds, order) => {
		const pane = restoredPane([...fieldIds]);
		for (const step of order) {
			pane.arrive[step]();
			flushSync();
			await nextTask();
		}
		expect([...pane.values.entries()].sort()).toEqual([
			['a', 4],
			['b', 30],
			['c', 4]
		]);
		pane.stop();
	});

	it('asks nothing outside a Workspace Folder or for a view that arranges by no field', async () => {
		let placed = 0;
		for (const [inWorkspace, fieldIds] of [
			[false, ['cost']],
			[true, []]
		] as const) {
			const stop = followActiveViewDemand({ inWorkspace: () => inWorkspace, view: () => ({ files: ['a'], fieldIds }), members: () => null, place: () => placed++ });
			flushSync();
			await nextTask();
			stop();
		}
		expect(placed).toBe(0);
	});
	it('places the demand in a task after the one that changed the view, once for changes in one task', async () => {
		const state = $state({ fieldIds: ['cost'] });
		let placed = 0;
		const stop = followActiveViewDemand({ inWorkspace: () => true, view: () => ({ files: ['a'], fieldIds: state.fieldIds }), members: () => null, place: () => placed++ });
		flushSync();
		state.fieldIds = ['cost', 'level'];
		flushSync();
		state.fieldIds = ['level'];
		flushSync();
		expect(placed).toBe(0);
		await nextTask();
		expect(placed).toBe(1);
		stop();
	});
});
