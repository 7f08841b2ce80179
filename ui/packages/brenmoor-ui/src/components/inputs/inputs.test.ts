// @vitest-environment node
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StepRepeater, parseNumberText, stepNumber } from './number-input';
import { nextStatusKey } from './status-checkbox';
import { moveRadio } from './radio-group';
import { tickIndexFor } from './slider';
import { ratingFromClick, ratingFromKey, starFill } from './star-rating';
import { flattenSelectItems, initialHighlight, nextSelectable, selectListMaxHeight, selectListPosition } from './select';

describe('number input', () => {
	it.each([
		['abc', 2, 10, 2],
		['abc', undefined, 10, 0],
		['', undefined, undefined, 0],
		['42', 0, 10, 10],
		['-5', 0, undefined, 0],
		[' 3.5 ', 0, 10, 3.5],
		['Infinity', 1, undefined, 1],
		['1e2', undefined, undefined, 100]
	])('reads %j with min %s and max %s as %s', (text, min, max, expected) => {
		expect(parseNumberText(text, min, max)).toBe(expected);
	});

	it.each([
		[0.1, 1, 0.2, undefined, undefined, 0.3],
		[1, -1, 0.1, undefined, undefined, 0.9],
		[9, 1, 5, 0, 10, 10],
		[0, -1, 1, 0, 10, 0],
		[NaN, 1, 1, 3, undefined, 4]
	] as const)('steps %s by %s×%s within [%s, %s] to %s', (value, direction, step, min, max, expected) => {
		expect(stepNumber(value, direction, step, min, max)).toBe(expected);
	});

	describe('StepRepeater', () => {
		afterEach(() => vi.useRealTimers());

		it('steps at once, again after 400ms, then every 75ms, and stops at a bound', () => {
			vi.useFakeTimers();
			const repeater = new StepRepeater();
			let remaining = 4;
			const step = vi.fn(() => --remaining > 0);
			repeater.start(step);
			expect(step).toHaveBeenCalledTimes(1);
			vi.advanceTimersByTime(399);
			expect(step).toHaveBeenCalledTimes(1);
			vi.advanceTimersByTime(1 + 75);
			expect(step).toHaveBeenCalledTimes(2);
			vi.advanceTimersByTime(75 * 10);
			expect(step).toHaveBeenCalledTimes(4);
		});

		it('stops on release', () => {
			vi.useFakeTimers();
			const repeater = new StepRepeater();
			const step = vi.fn(() => true);
			repeater.start(step);
			vi.advanceTimersByTime(500);
			repeater.stop();
			vi.advanceTimersByTime(1000);
			expect(step).toHaveBeenCalledTimes(2);
		});
	});
});

describe('nextStatusKey', () => {
	const states = [{ key: 'A', label: 'A' }, { key: 'B', label: 'B' }, { key: 'C', label: 'C' }];
	it.each([
		['A', false, 'C'],
		['B', false, 'C'],
		['C', false, 'A'],
		['A', true, 'B'],
		['C', true, 'A'],
		['Z', false, 'A'],
		['Z', true, 'A'],
		[null, false, 'A']
	])('from %s (cycle %s) goes to %s', (from, cycle, to) => {
		expect(nextStatusKey(states, from, cycle)).toBe(to);
	});
	it('does nothing without states', () => {
		expect(nextStatusKey([], 'A', false)).toBeNull();
	});
});

describe('moveRadio', () => {
	const options = [
		{ value: 'a', label: 'A' },
		{ value: 'b', label: 'B', disabled: true },
		{ value: 'c', label: 'C' }
	];
	it.each([
		['a', 1, 'c'],
		['c', 1, 'a'],
		['a', -1, 'c'],
		['b', 1, 'a'],
		['b', -1, 'c'],
		[undefined, -1, 'c']
	] as const)('from %s by %s lands on %s', (value, direction, expected) => {
		expect(moveRadio(options, value, direction)?.value).toBe(expected);
	});
});

describe('tickIndexFor', () => {
	it.each([
		[[0, 50, 100], 40, 1],
		[[0, 100], 50, 0],
		[[0, 50, 100], 100, 2],
		[[10], 99, 0]
	])('ticks %j with value %s sit on index %s', (values, value, index) => {
		expect(tickIndexFor(values.map((v) => ({ value: v })), value)).toBe(index);
	});
});

describe('star rating', () => {
	it.each([
		[3, 3, false, 'full'],
		[4, 3.5, true, 'half'],
		[4, 3.5, false, 'empty'],
		[5, 3.5, true, 'empty']
	] as const)('star %s at %s (half %s) is %s', (star, shown, half, fill) => {
		expect(starFill(star, shown, half)).toBe(fill);
	});

	it('reports 0 for a click on the value already set and halves on the left half', () => {
		expect(ratingFromClick(3, false, false, 3)).toBe(0);
		expect(ratingFromClick(4, true, true, 3)).toBe(3.5);
		expect(ratingFromClick(4, true, false, 3)).toBe(4);
	});

	it.each([
		['ArrowRight', 5, false, 5],
		['ArrowUp', 3, true, 3.5],
		['ArrowLeft', 0, false, 0],
		['ArrowDown', 2, true, 1.5],
		['Home', 4, false, 0],
		['End', 1, false, 5],
		['a', 1, false, null]
	] as const)('%s from %s (half %s) gives %s', (key, rating, half, expected) => {
		expect(ratingFromKey(key, rating, 5, half)).toBe(expected);
	});
});

describe('select list', () => {
	const flat = flattenSelectItems([
		{ value: 'a', label: 'A', disabled: true },
		{ label: 'Group', options: [{ value: 'b', label: 'B' }, { value: 'c', label: 'C', disabled: true }] },
		{ value: 'd', label: 'D' }
	]);

	it('flattens groups and marks their first option', () => {
		expect(flat.map((f) => [f.option.value, f.group ?? null, f.firstInGroup])).toEqual([
			['a', null, false],
			['b', 'Group', true],
			['c', 'Group', false],
			['d', null, false]
		]);
	});

	it('moves over selectable options with wrapping', () => {
		expect(nextSelectable(flat, 1, 1)).toBe(3);
		expect(nextSelectable(flat, 3, 1)).toBe(1);
		expect(nextSelectable(flat, 1, -1)).toBe(3);
		expect(nextSelectable(flat, -1, 1)).toBe(1);
		expect(nextSelectable(flat, -1, -1)).toBe(3);
	});

	it('starts on the selected option, else the first selectable one, else none', () => {
		expect(initialHighlight(flat, 'd')).toBe(3);
		expect(initialHighlight(flat, 'c')).toBe(1);
		const disabledOnly = flattenSelectItems([{ value: 'x', label: 'X', disabled: true }]);
		expect(initialHighlight(disabledOnly, undefined)).toBe(-1);
		expect(nextSelectable(disabledOnly, -1, 1)).toBe(-1);
	});

	it.each([
		[1000, 400],
		[600, 300],
		[350, 160],
		[120, 104]
	])('limits the list height in a %spx window to %spx', (h, max) => {
		expect(selectListMaxHeight(h)).toBe(max);
	});

	it.each([
		['below, left aligned', { left: 100, right: 200, top: 100, bottom: 128 }, 'left', { left: 100, top: 132, above: false }],
		['below, right aligned', { left: 300, right: 400, top: 100, bottom: 128 }, 'right', { left: 180, top: 132, above: false }],
		['above near the bottom', { left: 100, right: 200, top: 600, bottom: 628 }, 'left', { left: 100, top: 396, above: true }],
		['pushed in from the right edge', { left: 900, right: 980, top: 100, bottom: 128 }, 'left', { left: 772, top: 132, above: false }],
		['never left of 8px', { left: 2, right: 50, top: 100, bottom: 128 }, 'right', { left: 8, top: 132, above: false }]
	] as const)('places the list %s', (_, trigger, align, expected) => {
		expect(selectListPosition(trigger, { width: 220, height: 200 }, { width: 1000, height: 800 }, align)).toEqual(expected);
	});
});
