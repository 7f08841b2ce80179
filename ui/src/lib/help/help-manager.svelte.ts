// Contextual help mode of one window: while the help key is held, controls that have help are
// outlined; hovering one explains it briefly, a click with the key held explains it at length.
import { untrack } from 'svelte';
import { HELP_MODE_ACTIVATION_DELAY_MS } from './help-display.logic';
import { findSpotForElement, isHelpSpotVisible, measureElement, type SpotBox, type SpotMeasure } from './help.visibility.logic';
import type { HelpPopoverState, HelpSpotContent, HelpSpotRegistration } from './types';

export interface VisibleHelpSpot {
	spot: HelpSpotRegistration;
	box: SpotBox;
}

export interface HelpManagerEnvironment {
	document: Document;
	window: Window;
	measure: (element: Element) => SpotMeasure;
	/** Whether a tutorial run is open; help mode stays off then. */
	isTutorialOpen: () => boolean;
	/** The shell's ordinary tooltips give way while help mode is on. */
	suppressTooltips: (suppressed: boolean) => void;
}

const HELP_SPOT_ATTRIBUTE = 'data-help-spot';

export class HelpManager {
	active = $state(false);
	visibleSpots = $state.raw<VisibleHelpSpot[]>([]);
	hoveredSpot = $state.raw<HelpSpotRegistration | null>(null);
	popover = $state.raw<HelpPopoverState | null>(null);
	layoutVersion = $state(0);

	#registrations = new Set<HelpSpotRegistration>();
	#byElement = new Map<Element, HelpSpotRegistration>();
	#suppressedTitles = new Map<Element, string>();
	#timer: ReturnType<typeof setTimeout> | null = null;
	#stopListening: (() => void) | null = null;
	#env: HelpManagerEnvironment;

	constructor(env: Partial<HelpManagerEnvironment> = {}) {
		this.#env = {
			document: env.document ?? globalThis.document,
			window: env.window ?? globalThis.window,
			measure: env.measure ?? measureElement,
			isTutorialOpen: env.isTutorialOpen ?? (() => false),
			suppressTooltips: env.suppressTooltips ?? (() => {})
		};
	}

	/** Late wiring: the tutorial engine exists after this manager in some windows. */
	setTutorialOpenTest(test: () => boolean): void {
		this.#env.isTutorialOpen = test;
	}

	init(): void {}

	destroy(): void {
		this.#cancelTimer();
		this.deactivate();
		for (const registration of [...this.#registrations]) this.#forget(registration);
	}

	/**
	 * Untracked: spots register from attachments, and an attachment that read help mode's state
	 * would run again at every switch, its teardown seeing help mode as it was before the switch
	 * and taking a title away again after help mode ended.
	 */
	register(element: Element, content: HelpSpotContent): () => void {
		return untrack(() => this.#register(element, content));
	}

	#register(element: Element, content: HelpSpotContent): () => void {
		const registration: HelpSpotRegistration = { element, content };
		this.#registrations.add(registration);
		this.#byElement.set(element, registration);
		element.setAttribute(HELP_SPOT_ATTRIBUTE, '');
		if (this.active) this.#recompute(false);
		return () => {
			if (!this.#registrations.has(registration)) return;
			this.#forget(registration);
			if (this.popover?.spot === registration) this.popover = null;
			if (this.hoveredSpot === registration) this.hoveredSpot = null;
			if (this.active) this.#recompute(false);
		};
	}

	#forget(registration: HelpSpotRegistration): void {
		const { element } = registration;
		const title = this.#suppressedTitles.get(element);
		if (title !== undefined) {
			element.setAttribute('title', title);
			this.#suppressedTitles.delete(element);
		}
		this.#registrations.delete(registration);
		if (this.#byElement.get(element) === registration) {
			this.#byElement.delete(element);
			element.removeAttribute(HELP_SPOT_ATTRIBUTE);
		}
	}

	handleModifierDown(): void {
		if (this.active || this.#timer !== null || this.#env.isTutorialOpen()) return;
		this.#timer = setTimeout(() => {
			this.#timer = null;
			if (!this.#env.isTutorialOpen()) this.activate();
		}, HELP_MODE_ACTIVATION_DELAY_MS);
	}

	handleModifierUp(): void {
		this.#cancelTimer();
		if (this.active) this.deactivate();
	}

	activate(): void {
		if (this.active) return;
		this.active = true;
		this.#env.suppressTooltips(true);
		this.#recompute(false);
		this.#listen();
	}

	deactivate(): void {
		this.#cancelTimer();
		if (!this.active) return;
		this.active = false;
		this.popover = null;
		this.hoveredSpot = null;
		this.#stopListening?.();
		this.#stopListening = null;
		this.#recompute(false);
		this.#env.suppressTooltips(false);
	}

	/** The registration an element belongs to, when it is on screen. */
	spotAt(element: Element | null): HelpSpotRegistration | null {
		return findSpotForElement(
			element,
			(el) => this.#byElement.get(el),
			(spot) => this.visibleSpots.some((v) => v.spot === spot)
		);
	}

	/** Redraws after scrolling or resizing. */
	relayout(): void {
		if (this.active) this.#recompute(true);
	}

	#cancelTimer(): void {
		if (this.#timer !== null) clearTimeout(this.#timer);
		this.#timer = null;
	}

	#recompute(layoutChanged: boolean): void {
		for (const [element, title] of this.#suppressedTitles) element.setAttribute('title', title);
		this.#suppressedTitles.clear();
		if (!this.active) {
			this.visibleSpots = [];
			return;
		}
		const { window: win, measure } = this.#env;
		const viewport = { width: win.innerWidth, height: win.innerHeight };
		const visible: VisibleHelpSpot[] = [];
		for (const spot of this.#registrations) {
			const m = measure(spot.element);
			if (!isHelpSpotVisible(m, viewport)) continue;
			const title = spot.element.getAttribute('title');
			if (title !== null) {
				this.#suppressedTitles.set(spot.element, title);
				spot.element.removeAttribute('title');
			}
			visible.push({ spot, box: m.box });
		}
		this.visibleSpots = visible;
		if (layoutChanged) this.layoutVersion++;
	}

	#onPointerMove = (event: PointerEvent | MouseEvent) => {
		const target = this.#env.document.elementFromPoint?.(event.clientX, event.clientY) ?? (event.target as Element | null);
		const spot = this.spotAt(target instanceof Element ? target : null);
		this.hoveredSpot = spot;
		const panel = this.popover;
		if (panel?.kind === 'expanded') {
			if (panel.spot !== spot) this.popover = null;
			return;
		}
		if (!spot) {
			if (panel) this.popover = null;
			return;
		}
		if (panel?.spot === spot) return;
		this.popover = { kind: 'compact', spot };
	};

	#onClick = (event: MouseEvent) => {
		if (!event.altKey) return;
		const spot = this.spotAt(event.target instanceof Element ? event.target : null);
		if (!spot) return;
		event.preventDefault();
		event.stopImmediatePropagation();
		this.popover = { kind: 'expanded', spot };
	};

	#onLayout = () => this.relayout();

	#listen(): void {
		const { document: doc, window: win } = this.#env;
		doc.addEventListener('pointermove', this.#onPointerMove, true);
		doc.addEventListener('click', this.#onClick, true);
		win.addEventListener('scroll', this.#onLayout, true);
		win.addEventListener('resize', this.#onLayout);
		this.#stopListening = () => {
			doc.removeEventListener('pointermove', this.#onPointerMove, true);
			doc.removeEventListener('click', this.#onClick, true);
			win.removeEventListener('scroll', this.#onLayout, true);
			win.removeEventListener('resize', this.#onLayout);
		};
	}
}
