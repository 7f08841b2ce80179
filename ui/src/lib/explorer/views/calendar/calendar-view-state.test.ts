import { describe, expect, it } from 'vitest';
import { CalendarViewState, type CalendarStateHost } from './calendar-view-state.svelte';

function host() {
	const h = {
		calendarProperty: null as string | null,
		saves: 0,
		demands: 0,
		calendarDefaultDateSource: () => h.calendarProperty ?? 'modified',
		saveAutomaticState: () => void h.saves++,
		requestActiveViewSemanticDemand: () => void h.demands++
	};
	return h;
}

describe('CalendarViewState date source', () => {
	it('follows the folder default until one is chosen, so a calendar property that loads late becomes the source', () => {
		const h = host();
		const state = new CalendarViewState(h as unknown as CalendarStateHost);
		expect(state.dateSource).toBe('modified');
		h.calendarProperty = 'calendar';
		expect(state.dateSource).toBe('calendar');
		state.dateSource = 'created';
		h.calendarProperty = 'other';
		expect(state.dateSource).toBe('created');
		expect(h.demands).toBe(1);
		state.resetForPane();
		expect(state.dateSource).toBe('other');
		state.applyTemplate({ calendarDateSource: null });
		expect(state.dateSource).toBe('other');
	});
});
