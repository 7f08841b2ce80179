import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { createRawSnippet, tick } from 'svelte';
import { PopoverManager, getPopoverManager, usePopoverAPI } from './popover-manager.svelte';
import PopoverOverlay from './PopoverOverlay.svelte';
import Popover from './Popover.svelte';
import { textSnippet } from '../testing/snippets';

afterEach(() => {
	cleanup();
	document.body.replaceChildren();
});

const anchor = { left: 10, top: 10, right: 50, bottom: 30, width: 40, height: 20 };

describe('PopoverManager', () => {
	it('fills in the request defaults and calls onClose before clearing', () => {
		const m = new PopoverManager();
		const onClose = vi.fn(() => expect(m.state).not.toBeNull());
		m.open({ anchor, onClose });
		expect(m.state).toMatchObject({ placement: 'top', offset: 8, flip: true, dismissible: true, ariaLabel: 'Popover' });
		m.close();
		m.close();
		expect(onClose).toHaveBeenCalledTimes(1);
		expect(m.state).toBeNull();
		m.bumpTick();
		expect(m.tick).toBe(1);
	});

	it('keeps a page-wide manager and refuses the context API outside set-up', () => {
		expect(getPopoverManager()).toBe(getPopoverManager());
		expect(() => usePopoverAPI()).toThrow();
	});
});

describe('PopoverOverlay', () => {
	it('lets a pass-through popover close on a press outside that still reaches the page', async () => {
		const m = new PopoverManager();
		render(PopoverOverlay, { manager: m, children: textSnippet('Toolbar') });
		m.open({ anchor, ariaLabel: 'Text formatting', passThrough: true });
		await tick();
		const panel = screen.getByRole('dialog', { name: 'Text formatting' });
		expect(panel.parentElement?.classList.contains('qrx-popover-backdrop--pass')).toBe(true);
		await fireEvent.pointerDown(panel);
		expect(m.state).not.toBeNull();
		const page = document.createElement('button');
		document.body.append(page);
		const pressed = vi.fn();
		page.addEventListener('pointerdown', pressed);
		await fireEvent.pointerDown(page);
		expect(m.state).toBeNull();
		expect(pressed).toHaveBeenCalledTimes(1);
	});

	it('shows the default content for requests without their own and closes on a backdrop press', async () => {
		const m = new PopoverManager();
		render(PopoverOverlay, { manager: m, children: textSnippet('Property editor') });
		m.open({ anchor, ariaLabel: 'Edit property' });
		await tick();
		const panel = screen.getByRole('dialog', { name: 'Edit property' });
		expect(panel.textContent).toContain('Property editor');
		await fireEvent.pointerDown(panel);
		expect(m.state).not.toBeNull();
		await fireEvent.pointerDown(panel.parentElement!);
		expect(m.state).toBeNull();
	});

	it('keeps a non-dismissible request on backdrop presses but closes it on Escape', async () => {
		const m = new PopoverManager();
		render(PopoverOverlay, { manager: m });
		m.open({ anchor, dismissible: false, content: textSnippet('Own content') });
		await tick();
		const panel = screen.getByRole('dialog');
		expect(panel.textContent).toContain('Own content');
		await fireEvent.pointerDown(panel.parentElement!);
		expect(m.state).not.toBeNull();
		await fireEvent.keyDown(window, { key: 'Escape' });
		expect(m.state).toBeNull();
	});
});

describe('Popover', () => {
	const trigger = createRawSnippet<[() => void]>((toggle) => ({
		render: () => '<button>Open</button>',
		setup: (node) => node.addEventListener('click', () => toggle()())
	}));

	it('opens through its trigger and closes from the backdrop, reporting each change', async () => {
		const onOpenChange = vi.fn();
		render(Popover, { trigger, onOpenChange, children: textSnippet('Panel body') });
		await fireEvent.click(screen.getByRole('button', { name: 'Open' }));
		const panel = screen.getByRole('dialog');
		expect(panel.parentElement?.parentElement).toBe(document.body);
		await fireEvent.click(panel);
		expect(screen.queryByRole('dialog')).not.toBeNull();
		await fireEvent.click(panel.parentElement!);
		expect(screen.queryByRole('dialog')).toBeNull();
		expect(onOpenChange.mock.calls).toEqual([[true], [false]]);
	});

	it('closes on Escape anywhere in the window', async () => {
		render(Popover, { trigger, open: true, children: textSnippet('x') });
		await fireEvent.keyDown(document.body, { key: 'Escape' });
		expect(screen.queryByRole('dialog')).toBeNull();
	});
});
