import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import ColorPicker from './ColorPicker.svelte';
import DatePicker from './DatePicker.svelte';
import DatePickerAdvanced from './DatePickerAdvanced.svelte';
import TimePicker from './TimePicker.svelte';
import { isDayDisabled, monthGrid, yearPage } from './calendar';
import {
	formatColor,
	hexToRgb,
	hslToRgb,
	hsvToRgb,
	parseColorInput,
	parseComputedColor,
	rgbToHsl,
	rgbToHsv,
	squarePick
} from './color';
import { to12, to24, wrapHour12, wrapMinute } from './time';

afterEach(() => cleanup());

describe('colour text', () => {
	it.each([
		['#abc', { r: 170, g: 187, b: 204 }],
		['ABCDEF', { r: 171, g: 205, b: 239 }],
		['f80', { r: 255, g: 136, b: 0 }],
		['rgb(10, 20.4, 30.6)', { r: 10, g: 20, b: 31 }],
		['rgb(300, 0, 0)', null],
		['hsl(120, 100%, 50%)', { r: 0, g: 255, b: 0 }],
		['hsl(400, 50%, 50%)', null],
		['  ', null],
		['blue', null]
	])('parseColorInput(%j) is %j', (text, expected) => {
		expect(parseColorInput(text)).toEqual(expected);
	});

	it.each([
		['rgb(1 2 3)', { r: 1, g: 2, b: 3 }],
		['rgba(1 2 3 / 0.5)', { r: 1, g: 2, b: 3 }],
		['rgba(4, 5, 6, 0.2)', { r: 4, g: 5, b: 6 }],
		['#010203', { r: 1, g: 2, b: 3 }]
	])('parseComputedColor(%j) is %j', (text, expected) => {
		expect(parseComputedColor(text)).toEqual(expected);
	});

	it('round-trips through HSV and HSL and formats every form', () => {
		const c = { r: 59, g: 130, b: 246 };
		const near = (x: { r: number; g: number; b: number }) =>
			Math.max(Math.abs(x.r - c.r), Math.abs(x.g - c.g), Math.abs(x.b - c.b));
		expect(near(hsvToRgb(rgbToHsv(c)))).toBeLessThanOrEqual(2);
		expect(near(hslToRgb(rgbToHsl(c)))).toBeLessThanOrEqual(2);
		expect(hsvToRgb({ h: 480, s: 100, v: 100 })).toEqual(hsvToRgb({ h: 120, s: 100, v: 100 }));
		expect([formatColor(c, 'hex'), formatColor(c, 'rgb'), formatColor(c, 'hsl')]).toEqual([
			'#3b82f6',
			'rgb(59, 130, 246)',
			'hsl(217, 91%, 60%)'
		]);
		expect(hexToRgb('#12345')).toBeNull();
	});

	it('clamps square picks to 0..100', () => {
		const rect = { left: 0, top: 0, width: 200, height: 200 };
		expect(squarePick(-10, 300, rect)).toEqual({ s: 0, v: 0 });
		expect(squarePick(100, 50, rect)).toEqual({ s: 50, v: 75 });
	});
});

describe('ColorPicker', () => {
	function pick(value = '#ff0000', props: Record<string, unknown> = {}) {
		const onchange = vi.fn();
		const view = render(ColorPicker, { props: { value, onchange, ...props } });
		return { onchange, view };
	}

	it('R field: 256 and Enter changes nothing; the hex field accepts 0F0', async () => {
		const { onchange, view } = pick('#ff0000', { format: 'rgb' });
		const r = view.container.querySelector<HTMLInputElement>('[data-field=r]')!;
		await fireEvent.input(r, { target: { value: '256' } });
		await fireEvent.keyDown(r, { key: 'Enter' });
		expect(onchange).not.toHaveBeenCalled();
		cleanup();
		const second = pick('#ff0000');
		const hex = second.view.container.querySelector<HTMLInputElement>('[data-field=hex]')!;
		await fireEvent.input(hex, { target: { value: '0F0' } });
		await fireEvent.keyDown(hex, { key: 'Enter' });
		expect(second.onchange).toHaveBeenCalledWith('#00ff00');
	});

	it('Escape drops the typed text without a change', async () => {
		const { onchange, view } = pick('#112233');
		const hex = view.container.querySelector<HTMLInputElement>('[data-field=hex]')!;
		await fireEvent.input(hex, { target: { value: '000000' } });
		await fireEvent.keyDown(hex, { key: 'Escape' });
		flushSync();
		expect(onchange).not.toHaveBeenCalled();
		expect(hex.value).toBe('112233');
	});

	it('disables adding a preset that exists in another text form', () => {
		const { view } = pick('rgb(239, 68, 68)', { onpresetadd: vi.fn() });
		const add = view.container.querySelector<HTMLButtonElement>('.color-picker__add')!;
		expect(add.disabled).toBe(true);
		expect(add.getAttribute('aria-label')).toBe('Color already in presets');
	});

	it('keeps the chosen hue while brightness is dragged to black and back', async () => {
		const onchange = vi.fn();
		const view = render(ColorPicker, { props: { value: '#00ff00', onchange } });
		const square = view.container.querySelector<HTMLElement>('.color-picker__square')!;
		square.getBoundingClientRect = () => ({ left: 0, top: 0, width: 220, height: 220, right: 220, bottom: 220, x: 0, y: 0, toJSON() {} });
		await fireEvent.pointerDown(square, { clientX: 220, clientY: 220 });
		const black = onchange.mock.lastCall![0];
		expect(black).toBe('#000000');
		await view.rerender({ value: black, onchange });
		await fireEvent.pointerMove(square, { clientX: 220, clientY: 0 });
		expect(onchange).toHaveBeenLastCalledWith('#00ff00');
	});
});

describe('time fields', () => {
	it.each([
		[0, 12],
		[13, 1],
		[5, 5]
	])('hour entry %i shows %i', (entry, shown) => expect(wrapHour12(entry)).toBe(shown));

	it.each([
		[12, false, 0],
		[12, true, 12],
		[3, true, 15],
		[0, false, 0]
	])('%i with pm=%s stores %i', (hour, pm, stored) => expect(to24(hour, pm)).toBe(stored));

	it('wraps minutes and reads the 12-hour clock back', () => {
		expect([wrapMinute(75), wrapMinute(-1), wrapMinute(30)]).toEqual([0, 59, 30]);
		expect(to12(0)).toEqual({ hour: 12, pm: false });
		expect(to12(23)).toEqual({ hour: 11, pm: true });
	});

	it('TimePicker reports the 24-hour time; PM and 12 stores 12', async () => {
		const onchange = vi.fn();
		const view = render(TimePicker, { props: { hour: 13, minute: 5, onchange } });
		const hour = view.container.querySelector<HTMLInputElement>('[data-part=hour]')!;
		expect(hour.value).toBe('1');
		await fireEvent.change(hour, { target: { value: '12' } });
		expect(onchange).toHaveBeenLastCalledWith(12, 5);
		const minute = view.container.querySelector<HTMLInputElement>('[data-part=minute]')!;
		await fireEvent.change(minute, { target: { value: 'x' } });
		expect(onchange).toHaveBeenCalledTimes(1);
	});
});

describe('calendar', () => {
	it('lays out 42 days starting on the chosen weekday', () => {
		const may = monthGrid(2026, 4, 0);
		expect(may).toHaveLength(42);
		expect(may[0].getDay()).toBe(0);
		expect(monthGrid(2026, 4, 1)[0].getDay()).toBe(1);
	});

	it('compares bounds at midnight', () => {
		const min = new Date(2026, 4, 5, 18, 30);
		expect(isDayDisabled(new Date(2026, 4, 4, 23), min)).toBe(true);
		expect(isDayDisabled(new Date(2026, 4, 5, 1), min)).toBe(false);
	});

	it('pages years by twelve', () => {
		expect(yearPage(2026)).toMatchObject({ first: 2016, last: 2027 });
	});

	it('choosing 10 May then 3 May gives the range 3 to 10 May', async () => {
		const onchange = vi.fn();
		const value = { startDate: new Date(2026, 4, 1), endDate: null, includeTime: false, includeEndDate: true };
		const view = render(DatePickerAdvanced, { props: { value, onchange } });
		await fireEvent.click(view.container.querySelector('[data-date="2026/05/10"]')!);
		await fireEvent.click(view.container.querySelector('[data-date="2026/05/03"]')!);
		const [type, next] = onchange.mock.lastCall!;
		expect(type).toBe('END_DATE_CHANGE');
		expect([next.startDate.getDate(), next.endDate.getDate()]).toEqual([3, 10]);
		expect(onchange.mock.calls[0][0]).toBe('START_DATE_CHANGE');
	});

	it('the field opens the calendar in a popover, reports the day chosen and closes', async () => {
		const onchange = vi.fn();
		const view = render(DatePicker, { props: { value: new Date(2026, 4, 1), onchange } });
		const field = view.container.querySelector('input')!;
		expect(field.value).toBe('2026/05/01');
		await fireEvent.click(field);
		const day = document.body.querySelector('.qrx-popover [data-date="2026/05/10"]')!;
		await fireEvent.click(day);
		expect(onchange.mock.lastCall![0].getDate()).toBe(10);
		expect(document.body.querySelector('.qrx-popover')).toBeNull();
	});

	it('Clear reports no dates; the End date switch clears the end', async () => {
		const onchange = vi.fn();
		const value = { startDate: new Date(2026, 4, 3), endDate: new Date(2026, 4, 9), includeTime: false, includeEndDate: true };
		const view = render(DatePickerAdvanced, { props: { value, onchange } });
		const [endSwitch] = view.container.querySelectorAll('[role=switch]');
		await fireEvent.keyDown(endSwitch, { key: 'Enter' });
		expect(onchange).toHaveBeenLastCalledWith('INCLUDE_END_DATE_CHANGE', expect.objectContaining({ endDate: null, includeEndDate: false }));
		await fireEvent.click(view.getByText('Clear'));
		expect(onchange).toHaveBeenLastCalledWith('CLEAR', expect.objectContaining({ startDate: null, endDate: null }));
	});
});
