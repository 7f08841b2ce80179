import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import Kbd from './Kbd.svelte';
import JsonTree from './JsonTree.svelte';
import ProgressBar from './ProgressBar.svelte';
import CollapsibleSection from './CollapsibleSection.svelte';
import { formatKey, keyCaps } from './kbd';
import { jsonScalar } from './json-tree';
import { textSnippet } from '../../testing/snippets';

afterEach(cleanup);

describe('key caps', () => {
	it.each([
		[true, ['⌘', '⇧', 'K']],
		[false, ['Ctrl', 'Shift', 'K']]
	])('"Mod+Shift+K" on macOS=%s reads %j', (mac, caps) => {
		expect(keyCaps('Mod+Shift+K', mac)).toEqual(caps);
	});

	it.each([
		['ESCAPE', true, 'Esc'],
		['delete', false, 'Del'],
		['Delete', true, '⌦'],
		['space', false, 'Space'],
		['up', false, '↑'],
		['f5', true, 'F5']
	])('formats %s (mac %s) as %s', (key, mac, text) => {
		expect(formatKey(key, mac)).toBe(text);
	});

	it('draws a plus between caps only off macOS', async () => {
		const { container, rerender } = render(Kbd, { keys: 'Ctrl + Enter', mac: false });
		expect([...container.querySelectorAll('kbd, .qrx-kbd__plus')].map((e) => e.textContent)).toEqual(['Ctrl', '+', 'Enter']);
		await rerender({ keys: 'Ctrl + Enter', mac: true });
		expect(container.querySelectorAll('.qrx-kbd__plus')).toHaveLength(0);
	});
});

describe('JsonTree', () => {
	const rows = (c: HTMLElement) => [...c.querySelectorAll('.qrx-json-tree__row')].map((r) => r.textContent!.replace(/\s+/g, ''));

	it('shows no rows for an empty object and one row for a number', async () => {
		const { container, rerender } = render(JsonTree, { value: {} });
		expect(rows(container)).toEqual([]);
		await rerender({ value: 5 });
		expect(rows(container)).toEqual(['5']);
	});

	it('lists the first level with containers closed, and opens them on click', async () => {
		const { container } = render(JsonTree, { value: { name: 'a"b', list: [1, null], empty: [], deep: { x: true } } });
		expect(rows(container)).toEqual(['name:"a\\"b"', 'list:[2]', 'empty:[]', 'deep:{1}']);
		await fireEvent.click(screen.getByRole('button', { name: /list/ }));
		expect(rows(container)).toEqual(['name:"a\\"b"', 'list:', '0:1', '1:null', 'empty:[]', 'deep:{1}']);
	});

	it('starts deeper levels open with a larger expand depth', () => {
		const { container } = render(JsonTree, { value: { a: { b: { c: 1 } } }, defaultExpandDepth: 2 });
		expect(rows(container)).toEqual(['a:', 'b:{1}']);
	});

	it.each([
		[undefined, 'undefined'],
		[10n, '10'],
		[{}, '{}'],
		['x', '"x"'],
		[false, 'false']
	])('shows the scalar %s as %s', (value, text) => {
		expect(jsonScalar(value).text).toBe(text);
	});
});

describe('ProgressBar', () => {
	it.each([
		[150, '100'],
		[-1, null],
		[undefined, null],
		[42, '42']
	])('value %s gives aria-valuenow %s', (value, now) => {
		render(ProgressBar, { value });
		expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe(now);
	});
});

describe('CollapsibleSection', () => {
	it('toggles itself when uncontrolled, keeping extra buttons out of it', async () => {
		const onOpenChange = vi.fn();
		const extra = vi.fn();
		render(CollapsibleSection, {
			title: 'Tags',
			onOpenChange,
			extraButtons: [{ button: { onclick: extra, children: textSnippet('Add') } }],
			children: textSnippet('body')
		});
		const header = screen.getByRole('button', { name: /Tags/ });
		await fireEvent.click(screen.getByRole('button', { name: 'Add' }));
		expect(extra).toHaveBeenCalled();
		expect(screen.queryByText('body')).not.toBeNull();
		await fireEvent.keyDown(header, { key: 'Enter' });
		expect(onOpenChange).toHaveBeenCalledWith(false);
		expect(screen.queryByText('body')).toBeNull();
		expect(screen.queryByRole('button', { name: 'Add' })).toBeNull();
	});

	it('asks the caller when controlled', async () => {
		const onToggle = vi.fn();
		const onOpenChange = vi.fn();
		render(CollapsibleSection, { title: 'Tags', open: true, onToggle, onOpenChange, children: textSnippet('body') });
		await fireEvent.click(screen.getByRole('button', { name: /Tags/ }));
		expect(onToggle).toHaveBeenCalledTimes(1);
		expect(onOpenChange).toHaveBeenCalledWith(false);
		expect(screen.queryByText('body')).not.toBeNull();
	});
});
