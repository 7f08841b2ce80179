import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync, tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ComboboxHost from './ComboboxHost.svelte';
import { ComboboxManager, filterOptions, groupOptions, highlightMatch, shouldShowCreate, type ComboboxOption } from './combobox.svelte';

afterEach(() => {
	cleanup();
	vi.useRealTimers();
});

const opts = (...labels: string[]): ComboboxOption[] => labels.map((label) => ({ value: label.toLowerCase(), label }));

async function settle() {
	flushSync();
	await tick();
}

describe('combobox functions', () => {
	it.each([
		['  Beta ', false],
		['Gamma', true],
		['   ', false]
	])('shouldShowCreate with options Alpha, beta and query %j is %s', (query, expected) => {
		expect(shouldShowCreate(true, query, opts('Alpha', 'beta'))).toBe(expected);
	});

	it('filters on label or description ignoring case; an empty query keeps all', () => {
		const options = [...opts('Alpha', 'Beta'), { value: 'c', label: 'Gamma', description: 'third ALPHA' }];
		expect(filterOptions(options, 'alp').map((o) => o.value)).toEqual(['alpha', 'c']);
		expect(filterOptions(options, '  ')).toHaveLength(3);
	});

	it('groups in first-appearance order with ungrouped options last, keeping list indexes', () => {
		const options: ComboboxOption[] = [
			{ value: 'a', label: 'a', group: 'G2' },
			{ value: 'b', label: 'b' },
			{ value: 'c', label: 'c', group: 'G1' },
			{ value: 'd', label: 'd', group: 'G2' }
		];
		expect(groupOptions(options).map((g) => [g.label, g.options.map((o) => o.index)])).toEqual([
			['G2', [0, 3]],
			['G1', [2]],
			[null, [1]]
		]);
	});

	it('highlights matches but never lets the label become markup', () => {
		expect(highlightMatch('<b>Bob</b> & bob', 'bob')).toBe(
			'&lt;b&gt;<mark class="qrx-combobox__match">Bob</mark>&lt;/b&gt; &amp; <mark class="qrx-combobox__match">bob</mark>'
		);
	});

	it('warns and ignores selections without onchange', () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
		const m = new ComboboxManager();
		m.open({ options: opts('A') });
		expect(warn).toHaveBeenCalledWith('[combobox] open() called without `onchange`; selections will be ignored.');
		expect(() => m.select(opts('A')[0])).not.toThrow();
		warn.mockRestore();
	});

	it('toggles values in multiple mode and stays open', () => {
		const onchange = vi.fn();
		const m = new ComboboxManager();
		m.open({ options: opts('A', 'B'), multiple: true, value: ['a'], onchange });
		m.select({ value: 'b', label: 'B' });
		m.select({ value: 'a', label: 'A' });
		expect(onchange.mock.calls).toEqual([[['a', 'b']], [['b']]]);
		expect(m.isOpen).toBe(true);
	});
});

describe('ComboboxHost keyboard', () => {
	it('Enter on the create row calls onCreate with the trimmed text and closes', async () => {
		const api = new ComboboxManager();
		render(ComboboxHost, { props: { api } });
		const onCreate = vi.fn();
		api.open({ options: opts('Alpha', 'beta'), creatable: true, onCreate, onchange: vi.fn() });
		api.setQuery(' Gamma ');
		await settle();
		expect(document.querySelector('.qrx-combobox__create')?.textContent).toContain('Gamma');
		await fireEvent.keyDown(document, { key: 'Enter' });
		expect(onCreate).toHaveBeenCalledWith('Gamma');
		expect(api.isOpen).toBe(false);
	});

	it('Down wraps over options and the create row; Enter selects; Escape closes', async () => {
		const api = new ComboboxManager();
		render(ComboboxHost, { props: { api } });
		const onchange = vi.fn();
		api.open({ options: opts('Alpha', 'Beta'), onchange, closeOnSelect: false });
		await settle();
		await fireEvent.keyDown(document, { key: 'ArrowDown' });
		await fireEvent.keyDown(document, { key: 'ArrowDown' });
		await fireEvent.keyDown(document, { key: 'ArrowDown' });
		await settle();
		await fireEvent.keyDown(document, { key: 'Enter' });
		expect(onchange).toHaveBeenCalledWith('beta');
		await settle();
		await fireEvent.keyDown(document, { key: 'Escape' });
		expect(api.isOpen).toBe(false);
	});

	it('shows labels as text with only the match highlighted, and "No results found" when empty', async () => {
		const api = new ComboboxManager();
		render(ComboboxHost, { props: { api } });
		api.open({ options: [{ value: '1', label: '<i>x</i> tag' }], onchange: vi.fn() });
		api.setQuery('tag');
		await settle();
		const label = document.querySelector('.qrx-combobox__label')!;
		expect(label.querySelector('i')).toBeNull();
		expect(label.querySelector('mark')?.textContent).toBe('tag');
		api.setQuery('zzz');
		await settle();
		expect(document.querySelector('.qrx-combobox__status')?.textContent).toBe('No results found');
	});

	it('runs onSearch 200ms after the last query change; a failed search lists nothing', async () => {
		vi.useFakeTimers();
		const api = new ComboboxManager();
		render(ComboboxHost, { props: { api } });
		const onSearch = vi.fn(async (q: string) => {
			if (q === 'bad') throw new Error('offline');
			return opts(`Hit ${q}`);
		});
		api.open({ options: [], onSearch, onchange: vi.fn() });
		api.setQuery('a');
		flushSync();
		vi.advanceTimersByTime(100);
		api.setQuery('ab');
		flushSync();
		await vi.advanceTimersByTimeAsync(200);
		flushSync();
		expect(onSearch.mock.calls.map((c) => c[0])).toEqual(['ab']);
		expect(document.querySelector('.qrx-combobox__label')?.textContent).toBe('Hit ab');
		api.setQuery('bad');
		flushSync();
		await vi.advanceTimersByTimeAsync(200);
		flushSync();
		expect(document.querySelector('.qrx-combobox__label')).toBeNull();
	});
});
