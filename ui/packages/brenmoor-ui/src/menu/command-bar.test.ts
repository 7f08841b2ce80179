import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import CommandBar from './CommandBar.svelte';
import { CommandBarState, getCommandBarState, type CommandBarCommand } from './command-bar.svelte';
import { mainListSections, subgroupSections } from './command-bar-sections';

afterEach(() => {
	cleanup();
	getCommandBarState().close();
});

const commands: CommandBarCommand[] = [
	{ id: 'x', label: 'Copy', category: 'Edit' },
	{ id: 'z', label: 'Zoom', category: 'View', description: 'Bigger' },
	{ id: 'o', label: 'Other thing' },
	{ id: 'a', label: 'About', category: 'Help' }
];
const sub = { id: 'themes', label: 'Themes', category: 'View', items: [{ id: 't1', label: 'Dark', category: 'Theme' }] };

describe('command bar lists', () => {
	it('shows Recent first (existing ids only), Other last and the rest in name order', () => {
		const sections = mainListSections(commands, [sub], ['x', 'gone'], '');
		expect(sections.map((s) => s.category)).toEqual(['Recent', 'Edit', 'Help', 'View', 'Other']);
		expect(sections[0].rows.map((r) => r.id)).toEqual(['x']);
		expect(sections[3].rows.map((r) => r.id)).toEqual(['z', 'themes']);
	});

	it('any query removes Recent; subgroups stay when one of their commands matches', () => {
		const sections = mainListSections(commands, [sub], ['x'], 'DARK');
		expect(sections.map((s) => [s.category, s.rows.map((r) => r.id)])).toEqual([['View', ['themes']]]);
		expect(subgroupSections(sub, 'theme').map((s) => s.category)).toEqual(['Theme']);
	});

	it('caps Recent at five', () => {
		const many = Array.from({ length: 7 }, (_, i) => ({ id: `c${i}`, label: `C${i}` }));
		expect(mainListSections(many, [], many.map((c) => c.id), '')[0].rows).toHaveLength(5);
	});

	it('selection wraps and a new query selects the first row', () => {
		const state = new CommandBarState();
		state.selectPrevious(3);
		expect(state.selectedIndex).toBe(2);
		state.selectNext(3);
		expect(state.selectedIndex).toBe(0);
		state.selectNext(3);
		state.query = 'a';
		expect(state.selectedIndex).toBe(0);
	});
});

describe('CommandBar keyboard', () => {
	it('Enter opens a subgroup, Escape returns to the main list, a second Escape closes', async () => {
		const bar = getCommandBarState();
		render(CommandBar, { props: { commands: [], subgroups: [sub], config: { onExecute: vi.fn() } } });
		bar.open();
		flushSync();
		await fireEvent.keyDown(window, { key: 'Enter' });
		flushSync();
		expect(bar.subgroupId).toBe('themes');
		expect(document.querySelector('[aria-label="Back to command list"]')).not.toBeNull();
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(bar.subgroupId).toBeNull();
		expect(bar.isOpen).toBe(true);
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(bar.isOpen).toBe(false);
	});

	it('Down and Enter track the command as recent, execute it, then close', async () => {
		const order: string[] = [];
		const bar = getCommandBarState();
		const config = {
			onTrackRecent: vi.fn(async (id: string) => void order.push(`track ${id}`)),
			onExecute: vi.fn(async (c: CommandBarCommand) => void order.push(`run ${c.id}`))
		};
		render(CommandBar, { props: { commands, config, recentCommandIds: [] } });
		bar.open();
		flushSync();
		await fireEvent.keyDown(window, { key: 'ArrowDown' });
		await fireEvent.keyDown(window, { key: 'Enter' });
		await tick();
		await tick();
		expect(order).toEqual(['track a', 'run a']);
		expect(bar.isOpen).toBe(false);
	});

	it('says what the empty list means', async () => {
		const bar = getCommandBarState();
		render(CommandBar, { props: { commands, config: { onExecute: vi.fn() } } });
		bar.open();
		bar.query = 'nothing';
		flushSync();
		expect(document.querySelector('.cmd-bar__empty')?.textContent?.trim()).toBe('No commands match "nothing"');
		expect(document.querySelector('.cmd-bar__count')?.textContent).toBe('0 results');
	});
});
