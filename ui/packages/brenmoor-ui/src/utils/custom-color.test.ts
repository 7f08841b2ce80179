// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
	chipStyleFromCustomColor,
	customColorCss,
	customColorStyle,
	hexToRgbColor,
	isCustomColor,
	normalizeCustomColor,
	randomThemeColor,
	rgbColorToHex,
	sameCustomColor,
	type CustomColor
} from './custom-color';

const red: CustomColor = { kind: 'theme', token: 'red' };
const teal: CustomColor = { kind: 'rgb', r: 0, g: 128, b: 128 };

describe('custom colours', () => {
	it.each([
		[red, true],
		[teal, true],
		[{ kind: 'theme', token: 'teal' }, false],
		[{ kind: 'rgb', r: 256, g: 0, b: 0 }, false],
		[{ kind: 'rgb', r: 1.5, g: 0, b: 0 }, false],
		[null, false]
	])('isCustomColor(%j) is %s', (value, expected) => {
		expect(isCustomColor(value)).toBe(expected);
	});

	it.each([
		[red, red],
		['blue', { kind: 'theme', token: 'blue' }],
		[{ r: 1, g: 2, b: 3 }, { kind: 'rgb', r: 1, g: 2, b: 3 }],
		['teal', null],
		[42, null]
	])('normalizeCustomColor(%j) is %j', (value, expected) => {
		expect(normalizeCustomColor(value)).toEqual(expected);
	});

	it('normalizeCustomColor hands back the fallback for unreadable values', () => {
		expect(normalizeCustomColor('nope', red)).toBe(red);
	});

	it('writes CSS for both kinds', () => {
		expect(customColorCss(red)).toBe('var(--option-red)');
		expect(customColorCss(teal)).toBe('rgb(0, 128, 128)');
		expect(customColorStyle('background-color', teal)).toBe('background-color: rgb(0, 128, 128);');
		expect(customColorStyle('color', null)).toBe('');
		expect(chipStyleFromCustomColor(null)).toBe(
			'background-color: color-mix(in srgb, var(--option-gray) 18%, var(--surface-raised)); color: var(--option-gray); box-sizing: border-box;'
		);
	});

	it.each([
		['#00ff80', { r: 0, g: 255, b: 128 }],
		['  00FF80  ', { r: 0, g: 255, b: 128 }],
		['#abc', null],
		['#12345g', null],
		['', null]
	])('hexToRgbColor(%j) is %j', (text, expected) => {
		expect(hexToRgbColor(text)).toEqual(expected);
	});

	it('rgbColorToHex pads and lower-cases', () => {
		expect(rgbColorToHex({ r: 10, g: 171, b: 0 })).toBe('#0aab00');
	});

	it.each([
		[null, null, true],
		[null, undefined, false],
		[red, { kind: 'theme', token: 'red' }, true],
		[red, teal, false],
		[teal, { kind: 'rgb', r: 0, g: 128, b: 129 }, false]
	] as [CustomColor | null | undefined, CustomColor | null | undefined, boolean][])(
		'sameCustomColor(%j, %j) is %s',
		(a, b, expected) => {
			expect(sameCustomColor(a, b)).toBe(expected);
		}
	);

	it('randomThemeColor covers every token, first to last', () => {
		expect(randomThemeColor(() => 0)).toEqual({ kind: 'theme', token: 'red' });
		expect(randomThemeColor(() => 0.9999)).toEqual({ kind: 'theme', token: 'gray' });
	});
});
