// @vitest-environment node
import { describe, expect, it, vi } from 'vitest';
import type { AutosaveBlockedDocument } from './autosave-types';
import { CLOSE_BLOCKED_MESSAGE, CLOSE_BLOCKED_TITLE, WindowCloseGuard, type CloseGuardHost } from './close-guard';

const conflict: AutosaveBlockedDocument = {
	kind: 'markdown',
	path: '/n/a.md',
	label: 'a.md',
	reason: 'conflict',
	message: 'The markdown file changed outside Quorex.'
};

function registry(finalized: boolean[], blocked: AutosaveBlockedDocument[] = [], retried = true) {
	let list = blocked;
	return {
		finalizeAll: vi.fn(async () => finalized.shift() ?? true),
		blockedDocuments: () => list,
		retryAll: vi.fn(async () => {
			if (retried) list = [];
			return retried;
		}),
		discardAllPending: vi.fn(() => (list = []))
	};
}

function host(overrides: Partial<CloseGuardHost> & { answers?: string[] } = {}) {
	const answers = overrides.answers ?? [];
	const h: CloseGuardHost = {
		markdown: registry([true]),
		fileNotes: registry([true]),
		sessions: { finalizeAll: async () => true },
		finalizeModules: async () => true,
		layouts: { flush: vi.fn(async () => {}), discardPendingChanges: vi.fn() },
		flushModules: vi.fn(async () => {}),
		promptLayoutSaveFailure: vi.fn(async () => 'return'),
		openSummary: vi.fn(async () => answers.shift()),
		alert: vi.fn(async () => {}),
		resolve: vi.fn(),
		destroy: vi.fn(async () => {}),
		listenCloseRequested: async () => () => {},
		setCloseGuard: async () => {},
		...overrides
	};
	return h;
}

describe('WindowCloseGuard', () => {
	it('destroys the window once everything finalized and the layout is written', async () => {
		const h = host();
		expect(await new WindowCloseGuard(h).request()).toBe(true);
		expect(h.destroy).toHaveBeenCalledOnce();
		expect(h.flushModules).toHaveBeenCalledOnce();
		expect(h.openSummary).not.toHaveBeenCalled();
	});

	it.each([
		{ answer: 'return', destroyed: false, resolved: false, discarded: false },
		{ answer: undefined, destroyed: false, resolved: false, discarded: false },
		{ answer: 'resolve', destroyed: false, resolved: true, discarded: false },
		{ answer: 'discard', destroyed: true, resolved: false, discarded: true },
		{ answer: 'retry', destroyed: true, resolved: false, discarded: false }
	])('a blocked document and the answer $answer', async ({ answer, destroyed, resolved, discarded }) => {
		const markdown = registry([false, true], [conflict]);
		const h = host({ markdown, answers: answer ? [answer] : [] });
		expect(await new WindowCloseGuard(h).request()).toBe(destroyed);
		expect(h.openSummary).toHaveBeenCalledWith([conflict]);
		expect(h.destroy).toHaveBeenCalledTimes(destroyed ? 1 : 0);
		expect(h.resolve).toHaveBeenCalledTimes(resolved ? 1 : 0);
		expect(markdown.discardAllPending).toHaveBeenCalledTimes(discarded ? 1 : 0);
	});

	it('shows the dialog again after a retry that still fails, then stays open', async () => {
		const markdown = registry([false], [conflict], false);
		const h = host({ markdown, answers: ['retry', 'return'] });
		expect(await new WindowCloseGuard(h).request()).toBe(false);
		expect(h.openSummary).toHaveBeenCalledTimes(2);
		expect(h.destroy).not.toHaveBeenCalled();
	});

	it('shows "Close blocked" when a module fails to finalize and no document is blocked', async () => {
		const h = host({ finalizeModules: async () => false });
		expect(await new WindowCloseGuard(h).request()).toBe(false);
		expect(h.alert).toHaveBeenCalledWith({ title: CLOSE_BLOCKED_TITLE, message: CLOSE_BLOCKED_MESSAGE });
		expect(h.destroy).not.toHaveBeenCalled();
	});

	it.each([
		{ prompt: ['return'], destroyed: false, discarded: 0, flushes: 1 },
		{ prompt: ['discard'], destroyed: true, discarded: 1, flushes: 1 },
		{ prompt: ['retry', 'return'], destroyed: false, discarded: 0, flushes: 2 }
	])('a layout that cannot be written and the answers $prompt', async ({ prompt, destroyed, discarded, flushes }) => {
		const layouts = { flush: vi.fn(async () => Promise.reject(new Error('disk full'))), discardPendingChanges: vi.fn() };
		const h = host({ layouts, promptLayoutSaveFailure: vi.fn(async () => prompt.shift() ?? 'return') });
		expect(await new WindowCloseGuard(h).request()).toBe(destroyed);
		expect(layouts.flush).toHaveBeenCalledTimes(flushes);
		expect(layouts.discardPendingChanges).toHaveBeenCalledTimes(discarded);
	});

	it('ignores a second request while one is handled', async () => {
		let answer!: (a: string) => void;
		const h = host({ markdown: registry([false], [conflict]), openSummary: () => new Promise((r) => (answer = r)) });
		const guard = new WindowCloseGuard(h);
		const first = guard.request();
		await vi.waitFor(() => expect(guard.handling).toBe(true));
		expect(await guard.request()).toBe(false);
		await vi.waitFor(() => expect(answer).toBeDefined());
		answer('return');
		expect(await first).toBe(false);
		expect(guard.handling).toBe(false);
	});
});
