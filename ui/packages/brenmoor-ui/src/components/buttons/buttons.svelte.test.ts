import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import Button from './Button.svelte';
import ButtonCheckbox from './ButtonCheckbox.svelte';
import ButtonDropdown from './ButtonDropdown.svelte';
import ButtonGroup from './ButtonGroup.svelte';
import { dropdownMenuPoint } from './dropdown-position';
import { safeHref } from './link';
import { textSnippet } from '../../testing/snippets';
import { KitGlyphs } from '../glyphs';
import type { ContextMenuService, MenuItemsSource, MenuOpenOptions } from '../../overlay/menu-service';

afterEach(cleanup);

const icons = (el: Element) => [...el.querySelectorAll('[data-icon]')].map((i) => i.getAttribute('data-icon'));

describe('Button', () => {
	it('disables a loading button and swaps the left icon for the spinner', () => {
		render(Button, { icon: 'x:save', loading: true, children: textSnippet('Save') });
		const button = screen.getByRole('button', { name: 'Save' });
		expect(button).toHaveProperty('disabled', true);
		expect(icons(button)).toEqual([KitGlyphs.refresh]);
		expect(button.querySelector('.qrx-button__spinner')).not.toBeNull();
	});

	it('hides the right icon while loading', () => {
		render(Button, { icon: 'x:next', iconPosition: 'right', loading: true, children: textSnippet('Next') });
		expect(icons(screen.getByRole('button'))).toEqual([KitGlyphs.refresh]);
	});

	it('runs onclick unless disabled', async () => {
		const onclick = vi.fn();
		const { rerender } = render(Button, { onclick, children: textSnippet('Go') });
		await fireEvent.click(screen.getByRole('button'));
		await rerender({ onclick, disabled: true, children: textSnippet('Go') });
		await fireEvent.click(screen.getByRole('button'));
		expect(onclick).toHaveBeenCalledTimes(1);
	});

	it('marks an active button pressed and keeps an icon-only label as its name', () => {
		render(Button, { active: true, iconOnly: true, icon: 'x:bold', variant: 'ghost', children: textSnippet('Bold') });
		const button = screen.getByRole('button', { name: 'Bold' });
		expect(button.getAttribute('aria-pressed')).toBe('true');
		expect(button.hasAttribute('data-active')).toBe(true);
		expect(button.className).toContain('qrx-button--ghost');
		expect(button.className).toContain('qrx-button--icon-only');
	});

	it('uses the native title only with noTooltip', async () => {
		const { rerender } = render(Button, { title: 'Refresh', children: textSnippet('R') });
		expect(screen.getByRole('button').hasAttribute('title')).toBe(false);
		await rerender({ title: 'Refresh', noTooltip: true, children: textSnippet('R') });
		expect(screen.getByRole('button').getAttribute('title')).toBe('Refresh');
	});

	describe('as a link', () => {
		it('adds noopener for a new tab unless a rel is given', async () => {
			const { rerender } = render(Button, {
				props: { href: 'https://example.com', target: '_blank', children: textSnippet('Docs') }
			});
			expect(screen.getByRole('link').getAttribute('rel')).toBe('noopener noreferrer');
			await rerender({ href: 'https://example.com', target: '_blank', rel: 'external', children: textSnippet('Docs') });
			expect(screen.getByRole('link').getAttribute('rel')).toBe('external');
		});

		it('marks a disabled link and drops its address', () => {
			const { container } = render(Button, { href: '/x', disabled: true, children: textSnippet('X') });
			const link = container.querySelector('a')!;
			expect(link.getAttribute('aria-disabled')).toBe('true');
			expect(link.hasAttribute('href')).toBe(false);
		});

		it.each(['javascript:alert(1)', ' JavaScript:alert(1)', 'java\tscript:x', 'vbscript:x'])('refuses the script address %j', (href) => {
			const { container } = render(Button, { href, children: textSnippet('X') });
			expect(container.querySelector('a')!.hasAttribute('href')).toBe(false);
		});
	});
});

it.each([
	['https://a.b/c', 'https://a.b/c'],
	['/relative', '/relative'],
	['mailto:x@y.z', 'mailto:x@y.z'],
	['javascript:void(0)', undefined]
])('safeHref(%j)', (href, expected) => {
	expect(safeHref(href)).toBe(expected);
});

describe('ButtonCheckbox', () => {
	it('toggles and reports the new state', async () => {
		const onchange = vi.fn();
		render(ButtonCheckbox, { onchange, children: textSnippet('Wrap') });
		const box = screen.getByRole('checkbox', { name: 'Wrap' });
		await fireEvent.click(box);
		expect(box.getAttribute('aria-checked')).toBe('true');
		await fireEvent.click(box);
		expect(onchange.mock.calls).toEqual([[true], [false]]);
	});
});

describe('ButtonGroup', () => {
	it('runs the segment actions, skipping disabled ones, and names icon-only segments', async () => {
		const first = vi.fn();
		const second = vi.fn();
		render(ButtonGroup, {
			items: [
				{ label: 'Grid', icon: 'x:grid', iconOnly: true, active: true, onclick: first },
				{ label: 'List', disabled: true, onclick: second }
			]
		});
		expect(screen.getByRole('group')).toBeTruthy();
		await fireEvent.click(screen.getByRole('button', { name: 'Grid' }));
		await fireEvent.click(screen.getByRole('button', { name: 'List' }));
		expect(first).toHaveBeenCalledTimes(1);
		expect(second).not.toHaveBeenCalled();
	});
});

class FakeMenu implements ContextMenuService<string> {
	state = $state<{ trigger?: unknown } | null>(null);
	calls: [MenuItemsSource<string>, number, number, MenuOpenOptions | undefined][] = [];
	open(items: MenuItemsSource<string>, x: number, y: number, options?: MenuOpenOptions) {
		this.calls.push([items, x, y, options]);
		this.state = { trigger: options?.trigger };
	}
	close() {
		this.state = null;
	}
}

describe('ButtonDropdown', () => {
	const box = { left: 10, top: 20, right: 110, bottom: 48, width: 100, height: 28, x: 10, y: 20, toJSON() {} };

	it('opens nothing when the items function returns an empty list', async () => {
		const menu = new FakeMenu();
		const items = vi.fn(() => [] as string[]);
		render(ButtonDropdown<string>, { menu, items, children: textSnippet('More') });
		await fireEvent.click(screen.getByRole('button', { name: 'More' }));
		expect(items).toHaveBeenCalledTimes(1);
		expect(menu.calls).toEqual([]);
	});

	it('hands the items function to the menu unevaluated and shows that it is open', async () => {
		const menu = new FakeMenu();
		const items = () => ['a'];
		const { container } = render(ButtonDropdown<string>, { menu, items, children: textSnippet('More') });
		const root = container.querySelector('.qrx-button-dropdown') as HTMLElement;
		root.getBoundingClientRect = () => box as DOMRect;
		await fireEvent.click(screen.getByRole('button', { name: 'More' }));
		const [passed, x, y, options] = menu.calls[0];
		expect(passed).toBe(items);
		expect([x, y, options?.anchor, options?.side]).toEqual([110, 52, 'end', 'bottom']);
		expect(root.hasAttribute('data-open')).toBe(true);
		menu.close();
		await Promise.resolve();
		expect(root.hasAttribute('data-open')).toBe(false);
	});

	it('splits into an action and a menu part with singleClickAction', async () => {
		const menu = new FakeMenu();
		const action = vi.fn();
		render(ButtonDropdown<string>, { menu, items: ['a'], singleClickAction: action, children: textSnippet('Run') });
		await fireEvent.click(screen.getByRole('button', { name: 'Run' }));
		expect(action).toHaveBeenCalledTimes(1);
		expect(menu.calls).toHaveLength(0);
		await fireEvent.click(screen.getByRole('button', { name: 'Open menu' }));
		expect(menu.calls).toHaveLength(1);
	});
});

describe('dropdownMenuPoint', () => {
	const r = { left: 100, top: 200, right: 180, bottom: 228, width: 80 };
	it.each([
		['bottom-end', { x: 180, y: 232, anchor: 'end', side: 'bottom' }],
		['bottom-start', { x: 100, y: 232, anchor: 'start', side: 'bottom' }],
		['bottom', { x: 100, y: 232, anchor: 'start', side: 'bottom' }],
		['top-end', { x: 180, y: 196, anchor: 'end', side: 'top' }],
		['top', { x: 140, y: 196, anchor: 'start', side: 'top' }],
		['left-end', { x: 96, y: 228, anchor: 'end', side: 'left' }],
		['right-start', { x: 184, y: 200, anchor: 'start', side: 'right' }]
	] as const)('%s', (placement, expected) => {
		expect(dropdownMenuPoint(r, placement)).toEqual(expected);
	});
});
