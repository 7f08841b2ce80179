import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import TutorialTourHost from './TutorialTourHost.svelte';
import { TutorialManager } from './tutorial-manager.svelte';
import type { Tutorial, TutorialStep } from './types';

afterEach(cleanup);

const step = (id: string, surface: 'tour' | 'modal'): TutorialStep => ({ id, surface, title: `Title ${id}`, description: `About ${id}` });

function manager(catalog: Tutorial[]) {
	const m = new TutorialManager();
	const done = new Set<string>();
	m.setCompletionStore({ isCompleted: (id) => done.has(id), markCompleted: (id) => done.add(id) });
	m.setCatalog(catalog);
	return { m, done };
}

const tour: Tutorial = {
	id: 'welcome',
	title: 'Welcome',
	description: 'A tour',
	icon: '',
	trigger: { kind: 'first-run' },
	nextTutorialId: 'workspaces',
	nextTutorialLabel: 'Workspaces',
	steps: [step('intro', 'modal'), step('one', 'tour'), step('two', 'tour'), step('outro', 'modal')]
};
const demo: Tutorial = { id: 'workspaces', title: 'Workspaces', description: 'Demo', icon: '', trigger: { kind: 'manual' }, steps: [step('intro', 'modal'), step('outro', 'modal')] };

describe('the tutorial overlay', () => {
	it('Escape on the last card advances the run instead of dismissing it', async () => {
		const { m } = manager([tour, demo]);
		render(TutorialTourHost, { tutorials: m });
		m.start('welcome');
		await m.next();
		await m.next();
		await screen.findByText('Title two');
		await fireEvent.keyDown(window, { key: 'Escape' });
		await waitFor(() => expect(m.currentStep).toBe(3));
		expect(m.open).toBe(true);
		expect(await screen.findByText('Title outro')).toBeTruthy();
	});

	it('a card drawn afresh for each step leaves nothing of the last card reading after it', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		try {
			const { m } = manager([tour, demo]);
			render(TutorialTourHost, { tutorials: m });
			m.start('welcome');
			await m.next();
			await fireEvent.click(await screen.findByRole('button', { name: 'Next' }));
			expect(await screen.findByText('Title two')).toBeTruthy();
			for (let i = 0; i < 4; i++) await new Promise((r) => requestAnimationFrame(() => r(null)));
			expect(warn.mock.calls.flat().join(' ')).not.toMatch(/derived_inert/);
		} finally {
			warn.mockRestore();
		}
	});

	it('Escape on an earlier card dismisses the run, keeping its place', async () => {
		const { m } = manager([tour, demo]);
		render(TutorialTourHost, { tutorials: m });
		m.start('welcome');
		await m.next();
		await screen.findByText('Title one');
		await fireEvent.keyDown(window, { key: 'Escape' });
		await waitFor(() => expect(m.open).toBe(false));
		expect(m.getResumeStep('welcome')).toBe(1);
	});

	it('the last dialog names the follow-on tutorial and starts it at once', async () => {
		const { m, done } = manager([tour, demo]);
		render(TutorialTourHost, { tutorials: m });
		m.start('welcome');
		for (let i = 0; i < 3; i++) await m.next();
		await fireEvent.click(await screen.findByRole('button', { name: 'Workspaces' }));
		await waitFor(() => expect(m.activeTutorial?.id).toBe('workspaces'));
		expect(done.has('welcome')).toBe(true);
		expect(await screen.findByText('Title intro')).toBeTruthy();
	});

	it('closing the demo with its folder present asks to keep or delete it, and completes it either way', async () => {
		const { m, done } = manager([tour, demo]);
		const keep = vi.fn(async () => {});
		render(TutorialTourHost, { tutorials: m, demo: { folder: () => '/home/u/Quorex Demo', keep, remove: vi.fn(async () => {}) } });
		m.start('workspaces');
		await fireEvent.click(await screen.findByRole('button', { name: 'Skip tour' }));
		expect(await screen.findByText('Delete the demo Workspace Folder?')).toBeTruthy();
		await fireEvent.click(screen.getByRole('button', { name: 'Keep it' }));
		await waitFor(() => expect(m.open).toBe(false));
		expect(keep).toHaveBeenCalled();
		expect(done.has('workspaces')).toBe(true);
	});

	it("Finish on the demo's last card shows its closing step, and an earlier card's close asks about the folder", async () => {
		const cards: Tutorial = { ...demo, steps: [step('intro', 'modal'), step('one', 'tour'), step('two', 'tour'), step('outro', 'modal')] };
		const { m } = manager([cards]);
		render(TutorialTourHost, { tutorials: m, demo: { folder: () => '/home/u/Quorex Demo', keep: vi.fn(async () => {}), remove: vi.fn(async () => {}) } });
		m.start('workspaces');
		await m.next();
		await fireEvent.click(await screen.findByRole('button', { name: 'Close tour' }));
		expect(await screen.findByText('Delete the demo Workspace Folder?')).toBeTruthy();
		expect(m.currentStep).toBe(1);

		cleanup();
		render(TutorialTourHost, { tutorials: m, demo: { folder: () => '/home/u/Quorex Demo', keep: vi.fn(async () => {}), remove: vi.fn(async () => {}) } });
		await m.next();
		await fireEvent.click(await screen.findByRole('button', { name: 'Finish' }));
		expect(await screen.findByText('Title outro')).toBeTruthy();
		expect(await screen.findByText('About outro')).toBeTruthy();
		expect(screen.getByRole('button', { name: 'Keep it' })).toBeTruthy();
		expect(screen.queryByText('Delete the demo Workspace Folder?')).toBeNull();
	});
});
