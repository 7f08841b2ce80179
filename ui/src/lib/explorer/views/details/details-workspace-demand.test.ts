// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { entry, workspaceWith } from '../../view-model/test-entries';
import { DetailsWorkspaceDemand, cellDemandOf, semanticMembers, workspacePropertyIds } from './details-workspace-demand';
import { NO_WORKSPACE } from '../../view-model/workspace-fields';

function recorder() {
	const log: string[] = [];
	const target = {
		requestPresentationCells: (v: string[], o: string[], p: string[]) => void log.push(`presentation ${v}|${o}|${p}`),
		requestSemanticCells: (f: string[], p: string[], owner: string) => void log.push(`${owner} ${f}|${p}`)
	};
	return { log, demand: new DetailsWorkspaceDemand(() => target) };
}

const flush = () => new Promise<void>((resolve) => queueMicrotask(resolve));
const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const inputs = (semantic: string[], calc: string[]) => ({
	semanticFileIds: semantic.length ? ['f1', 'f2'] : [],
	semanticPropertyIds: semantic,
	calculationFileIds: calc.length ? ['f1'] : [],
	calculationPropertyIds: calc
});

describe('details workspace demand', () => {
	it('asks only for owners with properties and clears everything a microtask after teardown', async () => {
		const { log, demand } = recorder();
		const teardown = demand.attach(inputs(['status'], []));
		demand.presentation(['f1'], ['f2'], ['status']);
		// The members' demand waits for a task after the drawing's.
		expect(log.splice(0)).toEqual(['presentation f1|f2|status']);
		await nextTask();
		expect(log.splice(0)).toEqual(['details:semantic f1,f2|status']);
		teardown();
		expect(log).toEqual([]);
		await flush();
		expect(log.splice(0)).toEqual(['presentation ||', 'details:semantic |']);
	});

	it('a newer attachment replaces the demand without clearing it first', async () => {
		const { log, demand } = recorder();
		const first = demand.attach(inputs(['status'], ['points']));
		await nextTask();
		log.splice(0);
		first();
		demand.attach(inputs([], ['points']));
		await nextTask();
		// The semantic owner asked before and now needs nothing: it is released; calculations stay.
		expect(log).toEqual(['details:semantic |', 'details:calculations f1|points']);
	});

	it('an attachment torn down before its task never places its demand, and one replaced at once places only the newer', async () => {
		const { log, demand } = recorder();
		demand.attach(inputs(['status'], []))();
		await nextTask();
		expect(log).toEqual([]);
		const first = demand.attach(inputs(['status'], []));
		first();
		demand.attach(inputs(['price'], []));
		await nextTask();
		expect(log).toEqual(['details:semantic f1,f2|price']);
	});

	it('hiding the last property column releases the presentation cells once', () => {
		const { log, demand } = recorder();
		demand.presentation(['f1'], [], []);
		expect(log).toEqual([]);
		demand.presentation(['f1'], [], ['status']);
		demand.presentation(['f1'], [], []);
		demand.presentation(['f1'], [], []);
		expect(log).toEqual(['presentation f1||status', 'presentation ||']);
	});

	it('takes demand only inside a Workspace whose manager offers it', () => {
		const ws = workspaceWith({ id: 'status', name: 'Status', type: 'status' }, {});
		expect(cellDemandOf(NO_WORKSPACE)).toBeNull();
		expect(cellDemandOf(ws)).toBeNull();
		const offering = Object.assign({}, ws, { requestPresentationCells: () => {}, requestSemanticCells: () => {} });
		expect(cellDemandOf(offering)).toBe(offering);
		expect(workspacePropertyIds(ws, ['name', 'prop_status', 'status', null, 'meta:exif:iso'])).toEqual(['status']);
	});

	it('joins members by path without ".."', () => {
		const a = entry('a');
		const members = semanticMembers([a, entry('..', { is_dir: true })], [a, entry('sub/b')], null);
		expect(members.map((f) => f.name)).toEqual(['a', 'sub/b']);
	});
});
