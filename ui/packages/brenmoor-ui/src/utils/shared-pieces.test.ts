import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { chipOverflow, edgeScrollStep, nextChipOffset, previousChipOffset, revealChipOffset } from './chip-strip';
import KeyboardShortcuts from './KeyboardShortcuts.svelte';
import { help, helpById, setHelpRegistry, setShortcutKeyHandler } from './shell-hooks';
import { getViewModeButtonGroupActions, toIconOnlyButtonGroupItems, getBuiltinButtonGroupLabel, getBuiltinButtonGroupIcon } from './view-mode';

afterEach(() => {
	cleanup();
	setHelpRegistry(null);
	setShortcutKeyHandler(null);
});

describe('chip strip stops', () => {
	const chips = [0, 100, 220, 400].map((left) => ({ left, width: 90 }));
	it.each([
		[0, 100],
		[99, 220],
		[97, 100],
		[98, 220],
		[400, 300],
		[500, 300]
	])('next from %i is %i (end at 300)', (position, expected) => {
		expect(nextChipOffset(chips, position, 300)).toBe(expected);
	});

	it.each([
		[0, 0],
		[101, 0],
		[103, 100],
		[300, 220]
	])('previous from %i is %i', (position, expected) => {
		expect(previousChipOffset(chips, position)).toBe(expected);
	});

	it('reveals a chip with the least scrolling and reports overflow', () => {
		expect(revealChipOffset({ left: 50, width: 90 }, 100, 200)).toBe(50);
		expect(revealChipOffset({ left: 250, width: 90 }, 100, 200)).toBe(140);
		expect(revealChipOffset({ left: 120, width: 90 }, 100, 200)).toBeNull();
		expect(chipOverflow(0, 500, 200)).toEqual({ left: false, right: true });
		expect(chipOverflow(299.5, 500, 200)).toEqual({ left: true, right: false });
	});

	it.each([
		[10, -12],
		[150, 0],
		[280, 12]
	])('edge scroll at x=%i is %i', (x, step) => {
		expect(edgeScrollStep(x, { left: 0, right: 300 })).toBe(step);
	});
});

describe('view-mode button group', () => {
	const views = [
		{ id: 'details', name: 'Details', icon: 'a:b' },
		{ id: 'grid', name: 'Grid', icon: 'a:c' },
		{ id: 'hidden', name: 'Hidden', icon: 'a:d' }
	];
	const services = {
		views: () => views,
		toolbarItem: (id: string) =>
			id === 'core.view.hidden' ? { available: false } : id === 'core.view.grid' ? { available: true, disabled: true, label: 'Grid view' } : { available: true },
		run: vi.fn()
	};

	it('lists available views with the pane state and runs the command for the pane', () => {
		expect(getViewModeButtonGroupActions(null, services)).toEqual([]);
		const pane = { viewMode: 'grid' };
		const actions = getViewModeButtonGroupActions(pane, services);
		expect(actions.map((a) => [a.id, a.active, a.disabled, a.title])).toEqual([
			['core.view.details', false, false, 'Details'],
			['core.view.grid', true, true, 'Grid view']
		]);
		actions[0].execute();
		expect(services.run).toHaveBeenCalledWith('core.view.details', pane);
		expect(toIconOnlyButtonGroupItems(actions)[1]).toMatchObject({ iconOnly: true, 'aria-label': 'Grid', 'aria-pressed': true });
		expect([getBuiltinButtonGroupLabel('viewMode'), getBuiltinButtonGroupIcon('viewMode')]).toEqual(['View mode', 'brenmoor-mono:view-grid']);
	});
});

describe('shell hooks', () => {
	it('help spots register while attached, by content or by the id the shell looks up', () => {
		const off = vi.fn();
		const registry = { register: vi.fn(() => off), registerById: vi.fn(() => off) };
		setHelpRegistry(registry);
		const el = document.createElement('div');
		const detach = help({ title: 'x' })(el) as () => void;
		const detachById = helpById('spot')(el) as () => void;
		expect([registry.register.mock.calls, registry.registerById.mock.calls]).toEqual([[[el, { title: 'x' }]], [[el, 'spot']]]);
		detach();
		detachById();
		expect(off).toHaveBeenCalledTimes(2);
	});

	it('KeyboardShortcuts hands window key presses to the shortcut manager', async () => {
		const handleKeydown = vi.fn();
		setShortcutKeyHandler({ handleKeydown });
		render(KeyboardShortcuts);
		await fireEvent.keyDown(window, { key: 'k', ctrlKey: true });
		expect(handleKeydown).toHaveBeenCalledOnce();
		expect(handleKeydown.mock.calls[0][0].key).toBe('k');
	});
});
