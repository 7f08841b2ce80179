// The Calendar view's state in one pane: which date places a file, the scope and the day shown,
// and whether the unscheduled panel is open. Kept by the pane's view manager for the view.
import type { ViewStateHost } from '$lib/plugins/types';

export interface CalendarStateHost extends ViewStateHost {
	/** The date the calendar places files by when the folder names none. */
	calendarDefaultDateSource(): string;
}

const startOfLocalDay = (ms: number) => {
	const d = new Date(ms);
	return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
};

export class CalendarViewState {
	/** The chosen source; null follows the folder's default, which changes as its properties load. */
	#dateSource = $state<string | null>(null);
	scope = $state('month');
	#anchorDate = $state(startOfLocalDay(Date.now()));
	unscheduledPanelOpen = $state(true);
	readonly #host: CalendarStateHost;

	constructor(host: CalendarStateHost) {
		this.#host = host;
	}

	get dateSource(): string {
		return this.#dateSource ?? this.#host.calendarDefaultDateSource();
	}

	/** A new date source asks for the values it places files by. */
	set dateSource(source: string) {
		this.#dateSource = source;
		this.#host.requestActiveViewSemanticDemand();
	}

	/** The fields a saved view keeps; a source never chosen is left to the default. */
	savedFields(): { calendarDateSource: string | null; calendarScope: string; calendarAnchorDate: number; calendarUnscheduledPanelOpen: boolean } {
		return { calendarDateSource: this.#dateSource, calendarScope: this.scope, calendarAnchorDate: this.#anchorDate, calendarUnscheduledPanelOpen: this.unscheduledPanelOpen };
	}

	get anchorDate(): number {
		return this.#anchorDate;
	}

	/** Stored as the start of the local day of the given time. */
	set anchorDate(ms: number) {
		this.#anchorDate = startOfLocalDay(ms);
	}

	/** Writes the automatic state after an anchor or panel change. */
	persist(): void {
		this.#host.saveAutomaticState();
	}

	resetForPane(): void {
		this.#dateSource = null;
		this.scope = 'month';
		this.#anchorDate = startOfLocalDay(Date.now());
		this.unscheduledPanelOpen = true;
		this.#host.requestActiveViewSemanticDemand();
	}

	applyTemplate(view: { calendarDateSource?: string | null; calendarScope?: string | null }): void {
		this.#dateSource = view.calendarDateSource ?? null;
		this.scope = view.calendarScope ?? 'month';
		this.#host.requestActiveViewSemanticDemand();
	}

	applyState(view: { calendarAnchorDate?: number | null; calendarUnscheduledPanelOpen?: boolean | null }): void {
		this.#anchorDate = startOfLocalDay(view.calendarAnchorDate ?? Date.now());
		this.unscheduledPanelOpen = view.calendarUnscheduledPanelOpen ?? true;
	}
}
