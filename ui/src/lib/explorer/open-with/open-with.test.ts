import { flushSync, mount, unmount } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { MenuCustomItem, MenuItem } from 'brenmoor-ui';
import MenuRowTestHost from './MenuRowTestHost.svelte';
import OpenWithApplicationModal from './OpenWithApplicationModal.svelte';
import {
	buildOpenWithCustomChildItems,
	buildOpenWithSubmenu,
	fetchOpenWithHandlers,
	insertOpenWithSubmenu,
	provideAppIconSource,
	type OpenWithHandler
} from './open-with';

const alpha: OpenWithHandler = { appBundlePath: '/apps/alpha.desktop', displayName: 'Alpha' };
const beta: OpenWithHandler = { appBundlePath: '/apps/beta.desktop', displayName: 'A very long application name that needs an ellipsis' };

/** Draws a custom row the way the menu does: its snippet into a host element. */
function drawRow(item: MenuItem): { element: HTMLElement; done: () => void } {
	const custom = item as MenuCustomItem;
	const element = document.createElement('div');
	document.body.append(element);
	const component = mount(MenuRowTestHost, { target: element, props: { render: custom.render } });
	flushSync();
	return { element, done: () => void unmount(component) };
}

afterEach(() => {
	provideAppIconSource(null);
	document.body.innerHTML = '';
});

describe('open-with rows', () => {
	it('makes one row per handler in list order; a row closes the menu before it opens the file', async () => {
		const order: string[] = [];
		const open = vi.fn((path: string, handler: OpenWithHandler) => void order.push(`open ${path} ${handler.appBundlePath}`));
		const rows = buildOpenWithCustomChildItems('/t/a b.txt', [alpha, beta], () => order.push('close'), open);
		expect(rows.map((r) => ('id' in r ? r.id : ''))).toEqual(['file.openWith.custom.0', 'file.openWith.custom.1']);

		const row = drawRow(rows[1]);
		const button = row.element.querySelector<HTMLButtonElement>('button')!;
		expect(button.textContent?.trim()).toBe(beta.displayName);
		expect(row.element.querySelector('[data-open-with-icon]')?.getAttribute('data-open-with-icon')).toBe('glyph');
		button.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
		expect(order).toEqual(['close', `open /t/a b.txt ${beta.appBundlePath}`]);
		row.done();
	});

	it('shows a pulsing placeholder while an icon loads and the glyph when it fails', async () => {
		let fail: (reason: unknown) => void = () => {};
		const source = vi.fn(() => new Promise<string>((_, reject) => (fail = reject)));
		provideAppIconSource(source);
		const row = drawRow(buildOpenWithCustomChildItems('/t/a.txt', [alpha], () => {}, () => {})[0]);
		const icon = () => row.element.querySelector('[data-open-with-icon]')?.getAttribute('data-open-with-icon');
		expect(source).toHaveBeenCalledWith(alpha.appBundlePath, 32);
		expect(icon()).toBe('loading');
		fail(new Error('no icon'));
		await Promise.resolve();
		await Promise.resolve();
		flushSync();
		expect(icon()).toBe('glyph');
		row.done();
	});

	it.each([
		{ name: 'after Open', items: ['core.file.rename', 'core.file.open', 'core.file.delete'], expected: ['core.file.rename', 'core.file.open', 'file.openWith', 'core.file.delete'] },
		{ name: 'at the end after a separator without Open', items: ['core.file.rename'], expected: ['core.file.rename', '—', 'file.openWith'] },
		{ name: 'alone in an empty menu', items: [], expected: ['file.openWith'] }
	])('puts Open in… $name', ({ items, expected }) => {
		const menu: MenuItem[] = items.map((id) => ({ type: 'action', id, label: id }));
		const submenu = buildOpenWithSubmenu('/t/a.txt', [alpha], () => {}, () => {});
		const shape = insertOpenWithSubmenu(menu, submenu).map((i) => (i.type === 'separator' ? '—' : 'id' in i ? i.id : ''));
		expect(shape).toEqual(expected);
	});

	it('adds no submenu without handlers, and a failed listing is no handlers', async () => {
		expect(buildOpenWithSubmenu('/t/a.txt', [], () => {}, () => {})).toBeNull();
		expect(await fetchOpenWithHandlers(async () => Promise.reject('Path is not a file'), '/t')).toEqual([]);
		expect(await fetchOpenWithHandlers(async <T,>() => [alpha] as T, '/t/a.txt')).toEqual([alpha]);
	});
});

describe('application picker', () => {
	it('lists the handlers for the file and closes with the chosen one, or with nothing', () => {
		const target = document.createElement('div');
		document.body.append(target);
		const onClose = vi.fn();
		const modal = mount(OpenWithApplicationModal, { target, props: { fileName: 'report.pdf', handlers: [alpha, beta], onClose } });
		flushSync();
		expect(target.querySelector('h2')?.textContent).toBe('Open in…');
		expect(target.querySelector('.open-with-picker__prompt')?.textContent).toBe('Choose an application for report.pdf');
		expect(target.querySelector('.open-with-picker__prompt code')?.textContent).toBe('report.pdf');
		const buttons = [...target.querySelectorAll<HTMLButtonElement>('[data-open-with-picker] button')];
		expect(buttons.map((b) => b.textContent?.trim())).toEqual(['Alpha', beta.displayName]);
		expect([...target.querySelectorAll('button')].some((b) => b.textContent?.trim() === 'Save')).toBe(false);
		buttons[1].click();
		expect(onClose).toHaveBeenLastCalledWith(beta.appBundlePath);
		[...target.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === 'Cancel')!.click();
		expect(onClose).toHaveBeenLastCalledWith(null);
		unmount(modal);
	});
});
