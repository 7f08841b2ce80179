import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import FormulaResult from './FormulaResult.svelte';
import { setFormulaLinkOpener } from './formula-links';
import { formulaResultPresentation, formulaValuePlainText, safeFormulaHref } from './formula-presentation.logic';
import { formulaValueIsEmpty, formulaValueTypeLabel } from './formula-value-facts';
import type { FormulaEvaluationResult, FormulaRichTextSpan, FormulaValue } from './formula-types';

afterEach(cleanup);

const ready = (value: FormulaValue): FormulaEvaluationResult => ({ status: 'ready', value });
const text = (spans: FormulaRichTextSpan[]): FormulaValue => ({ kind: 'text', value: spans.map((s) => s.text).join(''), spans });
const numbers = (n: number): FormulaValue => ({ kind: 'list', items: Array.from({ length: n }, (_, i) => ({ kind: 'number', value: i })) });
const nest = (depth: number): FormulaValue => (depth === 0 ? { kind: 'number', value: 7 } : { kind: 'list', items: [nest(depth - 1)] });

describe('presentation helpers', () => {
	it.each<[string | undefined, string | undefined]>([
		['  https://example.com/a  ', 'https://example.com/a'],
		['mailto:me@example.com', 'mailto:me@example.com'],
		['quorex:open?x=1', 'quorex:open?x=1'],
		['javascript:alert(1)', undefined],
		['file:///etc/passwd', undefined],
		['docs/readme.md', undefined],
		['   ', undefined],
		[undefined, undefined]
	])('safeFormulaHref(%j) is %j', (href, expected) => {
		expect(safeFormulaHref(href)).toBe(expected);
	});

	it.each<[string, FormulaValue | undefined, boolean]>([
		['the empty value', { kind: 'empty' }, true],
		['an empty list', { kind: 'list', items: [] }, true],
		['a text whose only span is empty', text([{ text: '' }]), true],
		['spaces', { kind: 'text', value: '  ' }, false],
		['zero', { kind: 'number', value: 0 }, false],
		['false', { kind: 'boolean', value: false }, false]
	])('formulaValueIsEmpty of %s is %s', (_, value, empty) => {
		expect(formulaValueIsEmpty(value)).toBe(empty);
	});

	it('labels types and reads values as plain text', () => {
		expect(formulaValueTypeLabel({ kind: 'list', element: { kind: 'list', element: { kind: 'text' } } })).toBe('List of List of Text');
		expect(formulaValueTypeLabel({ kind: 'date-range' })).toBe('Date Range');
		expect(formulaValuePlainText({ kind: 'date', start: 5, end: 9 })).toBe('5 – 9');
		expect(formulaValuePlainText({ kind: 'list', items: [{ kind: 'empty' }, { kind: 'boolean', value: true }, text([{ text: 'a' }, { text: 'b' }])] })).toBe(
			'true, ab'
		);
		expect(formulaResultPresentation({ status: 'error', code: 'x', message: '' })).toEqual({ kind: 'error', label: 'Formula error', diagnostics: [] });
	});
});

describe('FormulaResult', () => {
	it('shows a missing result as pending, only the mark in compact form', () => {
		const { container } = render(FormulaResult, { result: undefined });
		const outer = container.querySelector('.formula-result')!;
		expect([outer.getAttribute('data-state'), outer.getAttribute('title'), outer.getAttribute('aria-busy')]).toEqual(['pending', 'Updating…', 'true']);
		expect(outer.textContent).toContain('Updating…');
		cleanup();
		const compact = render(FormulaResult, { result: { status: 'pending' }, compact: true }).container.querySelector('.formula-result')!;
		expect(compact.textContent?.trim()).toBe('…');
	});

	it('shows an error as "Error" in compact form with the message as tooltip', () => {
		const outer = render(FormulaResult, { result: { status: 'error', code: 'formula-x', message: 'Division by zero' }, compact: true }).container.querySelector(
			'.formula-result'
		)!;
		expect(outer.textContent?.trim()).toBe('Error');
		expect(outer.getAttribute('title')).toBe('Division by zero');
	});

	it('prefixes a number from the configuration but not inside a list', () => {
		const config = { customNumberAffix: { prefix: '$' }, displayAs: 'number-custom' };
		const single = render(FormulaResult, { result: ready({ kind: 'number', value: 4 }), numberConfig: config }).container.querySelector('.formula-result')!;
		expect([single.textContent?.trim(), single.getAttribute('title')]).toEqual(['$4', '$4']);
		cleanup();
		const list = render(FormulaResult, { result: ready({ kind: 'list', items: [{ kind: 'number', value: 4 }] }), numberConfig: config }).container;
		expect(list.querySelector('.fr-chip')?.textContent?.trim()).toBe('4');
	});

	it.each([
		[false, 20, '+5'],
		[true, 3, '+22']
	])('a list of 25 numbers (compact %s) shows %i chips and %s', (compact, chips, more) => {
		const { container } = render(FormulaResult, { result: ready(numbers(25)), compact });
		expect(container.querySelectorAll('.fr-chip').length).toBe(chips);
		expect(container.querySelector('.fr-chips > .fr-more')?.textContent).toBe(more);
	});

	it.each([
		[false, 4],
		[true, 2]
	])('draws a list met at depth %s … as […]', (compact, limit) => {
		const { container } = render(FormulaResult, { result: ready({ kind: 'list', items: [nest(limit)] }), compact });
		const chip = container.querySelector('.fr-chip')!;
		expect(chip.textContent?.replace(/\s+/g, '')).toBe(`${'['.repeat(limit - 1)}[…]${']'.repeat(limit - 1)}`);
	});

	it('draws spans as text with style classes only, and a brown span by inline colour', () => {
		const { container } = render(FormulaResult, {
			result: ready(
				text([
					{ text: '<b>x</b>', style: { bold: true, color: 'red', background: 'yellow' } },
					{ text: 'tan', style: { color: 'brown', background: 'brown' } },
					{ text: 'odd', style: { color: 'chartreuse" onclick="x' as never } }
				])
			)
		});
		const spans = [...container.querySelectorAll('.fr-wrap > span')];
		expect(spans[0].textContent).toBe('<b>x</b>');
		expect(container.querySelector('b')).toBeNull();
		expect([...spans[0].classList].filter((c) => c.startsWith('fr-'))).toEqual(['fr-bold', 'fr-color-red', 'fr-bg-yellow']);
		expect(spans[1].getAttribute('style')).toContain('color-mix(in srgb, var(--option-orange) 62%');
		expect([...spans[2].classList].filter((c) => c.startsWith('fr-'))).toEqual([]);
		expect(spans[2].getAttribute('onclick')).toBeNull();
	});

	it('links http(s) with a new context and opens them through the opener; a quorex link does nothing', async () => {
		const opened = vi.fn(async () => undefined);
		setFormulaLinkOpener(opened);
		const { container } = render(FormulaResult, {
			result: ready(
				text([
					{ text: 'site', href: 'https://example.com' },
					{ text: 'app', href: 'quorex:x' },
					{ text: 'rel', href: 'notes/a.md' }
				])
			)
		});
		const [site, app] = [...container.querySelectorAll('a')];
		expect([site.getAttribute('target'), site.getAttribute('rel')]).toEqual(['_blank', 'noreferrer']);
		expect([app.getAttribute('href'), app.getAttribute('target'), app.getAttribute('rel')]).toEqual(['quorex:x', null, null]);
		expect(container.querySelectorAll('a').length).toBe(2);
		const click = (el: Element) => {
			const event = new MouseEvent('click', { bubbles: true, cancelable: true });
			el.dispatchEvent(event);
			return event.defaultPrevented;
		};
		expect(click(site)).toBe(true);
		expect(opened).toHaveBeenCalledWith('https://example.com');
		opened.mockClear();
		expect(click(app)).toBe(true);
		expect(opened).not.toHaveBeenCalled();
		await fireEvent.click(container);
	});
});
