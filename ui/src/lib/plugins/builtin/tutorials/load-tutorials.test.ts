// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { getAuthorTutorialRecords, loadTutorialCatalog, type AuthorTutorialRecord } from './load-tutorials';
import { WORKSPACES_DEMO_HANDLER_NAMES } from './demo-handler-names';
import { openCompletionStore } from './completion-store';
import { TUTORIAL_TOUR_TARGETS } from './tutorial-targets.logic';

describe('the compiled tutorial catalogue', () => {
	const records = getAuthorTutorialRecords();

	it('holds "welcome" then "workspaces"; welcome chains into the demo', () => {
		const catalog = loadTutorialCatalog();
		expect(catalog.map((t) => [t.id, t.steps.length])).toEqual([
			['welcome', 14],
			['workspaces', 11]
		]);
		expect(catalog[0]).toMatchObject({ nextTutorialId: 'workspaces', nextTutorialLabel: 'Workspaces', trigger: { kind: 'first-run' } });
	});

	it('names only known targets and demo operations', () => {
		for (const step of records.flatMap((r) => r.steps)) {
			if (step.tourTargetId) expect(TUTORIAL_TOUR_TARGETS).toContain(step.tourTargetId);
			for (const name of [step.handler, step.actionHandler]) if (name) expect(WORKSPACES_DEMO_HANDLER_NAMES).toContain(name);
		}
	});
});

describe('turning records into runs', () => {
	const record = (steps: AuthorTutorialRecord['steps']): AuthorTutorialRecord[] => [
		{ id: 't', title: 'T', description: '', icon: 'unknown', trigger: { kind: 'manual' }, steps }
	];

	it('skips unknown handler names, drops advances with a condition, and runs preparations in order', async () => {
		const order: string[] = [];
		const handlers = { known: vi.fn(async () => void order.push('handler')) };
		const [t] = loadTutorialCatalog(handlers, record([
			{ id: 'a', surface: 'tour', title: '', description: '', actionHandler: 'nobody', advance: { on: 'event', event: 'core.x', when: {} } },
			{
				id: 'b',
				surface: 'tour',
				title: '',
				description: '',
				beforeActions: [
					{ type: 'revealModule', moduleType: 'quorex.module.navigator', position: 'left' },
					{ type: 'navigateTo', path: '/tmp' }
				],
				handler: 'known',
				advance: { on: 'either', event: 'core.y' }
			}
		]));
		expect(t.steps[0].action).toBeUndefined();
		expect(t.steps[0].advance).toBeUndefined();
		expect(t.steps[1].advance).toEqual({ on: 'either', event: 'core.y' });
		const host = { revealModule: vi.fn(() => void order.push('reveal')), navigateTo: vi.fn(() => void order.push('navigate')), isModuleVisible: () => true };
		await t.steps[1].before!(host);
		expect(order).toEqual(['reveal', 'navigate', 'handler']);
		expect(host.revealModule).toHaveBeenCalledWith('quorex.module.navigator', { position: 'left' });
	});
});

describe('the completion record', () => {
	it('reads the stored map once and writes the whole map on a completion', async () => {
		const set = vi.fn(async () => {});
		const store = await openCompletionStore({ get: async () => ({ welcome: 5, bad: 'x' }), set }, () => 42);
		expect([store.isCompleted('welcome'), store.isCompleted('bad'), store.isCompleted('workspaces')]).toEqual([true, false, false]);
		store.markCompleted('workspaces');
		expect(store.isCompleted('workspaces')).toBe(true);
		expect(set).toHaveBeenCalledWith('completion', { welcome: 5, workspaces: 42 });
	});

	it('a record that cannot be read counts as none', async () => {
		const store = await openCompletionStore({ get: async () => Promise.reject(new Error('gone')), set: async () => Promise.reject(new Error('full')) });
		expect(store.isCompleted('welcome')).toBe(false);
		expect(() => store.markCompleted('welcome')).not.toThrow();
	});
});
