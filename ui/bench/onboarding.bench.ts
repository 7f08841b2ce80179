// Onboarding and help at scale. Help mode: one pass over 1,000 registered spots (the redraw a
// scroll or resize makes while Alt is held: titles restored, each spot measured and tested
// against the window, titles of the visible ones set aside), against an 8 ms budget (half a
// frame). The measure answers recorded boxes, so the figure is the pass's own cost and not
// the test DOM's style engine.
import { bench, describe } from 'vitest';
import { HelpManager } from '../src/lib/help/help-manager.svelte';
import type { SpotMeasure } from '../src/lib/help/help.visibility.logic';

const SPOTS = 1_000;

function helpPass() {
	const boxes = new Map<Element, SpotMeasure>();
	let offset = 0;
	const help = new HelpManager({
		measure: (el) => {
			const m = boxes.get(el)!;
			// A scroll moves every box, so each pass finds a different set on screen.
			return { ...m, box: { ...m.box, top: m.box.top - offset, bottom: m.box.bottom - offset } };
		},
		isTutorialOpen: () => false
	});
	const root = document.createElement('div');
	document.body.append(root);
	for (let i = 0; i < SPOTS; i++) {
		const el = document.createElement('button');
		if (i % 2 === 0) el.setAttribute('title', `Control ${i}`);
		root.append(el);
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
