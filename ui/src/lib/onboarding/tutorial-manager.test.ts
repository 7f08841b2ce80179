// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import { TutorialManager } from './tutorial-manager.svelte';
import type { Tutorial, TutorialEventsAdapter, TutorialStep } from './types';

const step = (id: string, extra: Partial<TutorialStep> = {}): TutorialStep => ({ id, surface: 'tour', title: id, description: '', ...extra });

function tutorial(id: string, steps: TutorialStep[], extra: Partial<Tutorial> = {}): Tutorial {
	return { id, title: id, description: '', icon: '', trigger: { kind: 'manual' }, steps, ...extra };
}

function events() {
	const handlers = new Map<string, (payload: unknown) => void>();
	const adapter: TutorialEventsAdapter = {
		once: (event, handler) => {
			handlers.set(event, handler);
			return { unsubscribe: () => handlers.delete(event) };
		}
	};
	const fire = (event: string, payload?: unknown) => {
		const handler = handlers.get(event);
		handlers.delete(event);
		handler?.(payload);
	};
	return { adapter, fire, handlers };
}

function setup(catalog: Tutorial[]) {
	const manager = new TutorialManager();
	const completed = new Map<string, number>();
	manager.setCompletionStore({ isCompleted: (id) => completed.has(id), markCompleted: (id) => completed.set(id, 1) });
	manager.setHost({ revealModule: vi.fn(), navigateTo: vi.fn(), isModuleVisible: () => true });
	const help = { deactivate: vi.fn() };
	manager.setHelpMode(help);
	const errors: string[] = [];
	manager.setErrorReporter((m) => errors.push(m));
	manager.setCatalog(catalog);
	return { manager, completed, help, errors };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('tutorial runs', () => {
	const five = tutorial('five', ['a', 'b', 'c', 'd', 'e'].map((id) => step(id)));

	it('refuses a start while a run is open, an unknown id and an empty tutorial', () => {
		const { manager, help } = setup([five, tutorial('other', [step('x')]), tutorial('empty', [])]);
		expect(manager.start('five')).toBe(true);
		expect(help.deactivate).toHaveBeenCalled();
		expect(manager.start('other')).toBe(false);
		expect(manager.activeTutorial?.id).toBe('five');
		manager.dismiss();
		expect(manager.start('missing')).toBe(false);
		expect(manager.start('empty')).toBe(false);
		expect(manager.open).toBe(false);
	});

	it('dismissing on step 0 keeps no position; on step 3 resume begins there', async () => {
		const { manager } = setup([five]);
		manager.start('five');
		manager.dismiss();
		expect(manager.getResumeStep('five')).toBeUndefined();
		manager.start('five');
		for (let i = 0; i < 3; i++) await manager.next();
		expect(manager.currentStep).toBe(3);
		manager.dismiss();
		expect(manager.open).toBe(false);
		expect(manager.getResumeStep('five')).toBe(3);
		expect(manager.resume('five')).toBe(true);
		expect(manager.currentStep).toBe(3);
		manager.prev();
		manager.prev();
		manager.prev();
		expect(manager.currentStep).toBe(0);
		expect(manager.getResumeStep('five')).toBeUndefined();
	});

	it('passing the last step completes the tutorial and forgets its position', async () => {
		const { manager, completed } = setup([five]);
		manager.resume('five');
		for (let i = 0; i < 5; i++) await manager.next();
		expect(manager.open).toBe(false);
		expect(completed.has('five')).toBe(true);
		expect(manager.isCompleted('five')).toBe(true);
		expect(manager.getResumeStep('five')).toBeUndefined();
	});

	it('a failing action keeps the run on its step, says why, and runs again on the next request', async () => {
		let fail = true;
		const action = vi.fn(async () => {
			if (fail) throw 'Path already exists: /home/u/Quorex Demo';
		});
		const { manager, errors } = setup([tutorial('demo', [step('a'), step('b', { action }), step('c')])]);
		manager.start('demo');
		await manager.next();
		await manager.next();
		expect(manager.currentStep).toBe(1);
		expect(manager.actionPending).toBe(false);
		expect(errors).toEqual(['Path already exists: /home/u/Quorex Demo']);
		fail = false;
		await manager.next();
		expect(action).toHaveBeenCalledTimes(2);
		expect(manager.currentStep).toBe(2);
	});

	it('ignores forward requests while an action runs, and a late action after the run closed', async () => {
		let finish!: () => void;
		const action = () => new Promise<void>((r) => (finish = r));
		const { manager } = setup([tutorial('slow', [step('a', { action }), step('b')])]);
		manager.start('slow');
		const first = manager.next();
		expect(manager.actionPending).toBe(true);
		await manager.next();
		manager.dismiss();
		finish();
		await first;
		expect(manager.open).toBe(false);
		expect(manager.actionPending).toBe(false);
	});

	it('an event step advances only on its event, and only when the payload passes', async () => {
		const bus = events();
		const when = (p: unknown) => (p as { ok?: boolean })?.ok === true;
		const { manager } = setup([tutorial('ev', [step('a', { advance: { on: 'event', event: 'core.x', when } }), step('b')])]);
		manager.setEventsAdapter(bus.adapter);
		manager.start('ev');
		await flush();
		await manager.next();
		expect(manager.currentStep).toBe(0);
		bus.fire('core.x', { ok: false });
		expect(bus.handlers.has('core.x')).toBe(true);
		bus.fire('core.x', { ok: true });
		await flush();
		expect(manager.currentStep).toBe(1);
	});

	it('runs a step\u2019s preparation on entry and again on the way back, but no action backwards', async () => {
		const before = vi.fn(async () => {});
		const action = vi.fn(async () => {});
		const { manager } = setup([tutorial('prep', [step('a', { action }), step('b', { before }), step('c')])]);
		manager.start('prep');
		await manager.next();
		await manager.next();
		manager.prev();
		await flush();
		expect(before).toHaveBeenCalledTimes(2);
		expect(action).toHaveBeenCalledTimes(1);
	});
});

describe('the completion record read late', () => {
	it('answers from the record once it is in, and writes a completion made before that into it', async () => {
		const manager = new TutorialManager();
		const written: string[] = [];
		let answer!: (store: { isCompleted(id: string): boolean; markCompleted(id: string): void }) => void;
		manager.readCompletionStore(new Promise((resolve) => (answer = resolve)));
		let read = false;
		void manager.completionRead().then(() => (read = true));
		manager.setCatalog([tutorial('one', [step('a')])]);
		manager.start('one');
		manager.complete();
		await flush();
		expect(read).toBe(false);
		expect(manager.isCompleted('welcome')).toBe(false);
		answer({ isCompleted: (id) => id === 'welcome' || written.includes(id), markCompleted: (id) => written.push(id) });
		await manager.completionRead();
		expect(read).toBe(true);
		expect(written).toEqual(['one']);
		expect(manager.isCompleted('welcome')).toBe(true);
	});

	it('settles with no record when the read fails', async () => {
		const manager = new TutorialManager();
		manager.readCompletionStore(Promise.reject(new Error('gone')));
		await manager.completionRead();
		expect(manager.isCompleted('welcome')).toBe(false);
	});
});
