// @vitest-environment node
// Onboarding and settings figures against their goals.
import { bench, describe } from 'vitest';
import { HelpManager } from '../src/lib/help/help-manager.svelte';
import type { SpotMeasure } from '../src/lib/help/help.visibility.logic';

// Help mode: one pass over 1,000 registered spots (the redraw a scroll or resize makes while Alt
// is held: titles restored, each spot measured and tested against the window, titles of the
// visible ones set aside), against 8 ms (half a frame). The measure answers recorded boxes, so the
// figure is the pass's own cost, not a style engine's.
const SPOTS = 1_000;

/** The little of an element and of the window the pass touches. */
class FakeElement {
	#attributes = new Map<string, string>();
	getAttribute = (name: string) => this.#attributes.get(name) ?? null;
	setAttribute = (name: string, value: string) => void this.#attributes.set(name, value);
	removeAttribute = (name: string) => void this.#attributes.delete(name);
}
const listeners = { addEventListener: () => {}, removeEventListener: () => {} };

function helpPass() {
	const boxes = new Map<Element, SpotMeasure>();
	let offset = 0;
	const help = new HelpManager({
		document: listeners as unknown as Document,
		window: { ...listeners, innerWidth: 1_400, innerHeight: 900 } as unknown as Window,
		measure: (el) => {
			const m = boxes.get(el)!;
			// A scroll moves every box, so each pass finds another set on screen.
			return { ...m, box: { ...m.box, top: m.box.top - offset, bottom: m.box.bottom - offset } };
		},
		isTutorialOpen: () => false
	});
	for (let i = 0; i < SPOTS; i++) {
		const el = new FakeElement() as unknown as Element;
		if (i % 2 === 0) el.setAttribute('title', `Control ${i}`);
		const top = (i % 250) * 24;
		const left = Math.floor(i / 250) * 300;
		boxes.set(el, {
			connected: true,
			display: i % 17 === 0 ? 'none' : 'block',
			visibility: 'visible',
			opacity: '1',
			box: { top, left, bottom: top + 20, right: left + 280, width: 280, height: 20 }
		});
		help.register(el, { label: `Control ${i}`, shortDescription: 'Does a thing.', extendedDescription: 'Does a thing **well**.' });
	}
	help.activate();
	return () => {
		offset = (offset + 37) % 2_000;
		help.relayout();
	};
}

describe(`help mode over ${SPOTS.toLocaleString('en')} spots (goal: 8 ms a pass)`, () => {
	const pass = helpPass();
	bench('scroll redraw: measure, test and set titles aside', pass, { iterations: 200, warmupIterations: 20 });
});
