// Reordered rows slide to their new place by translation only.
import { cubicOut } from 'svelte/easing';
import type { AnimationConfig } from 'svelte/animate';

export function translateFlip(
	_node: Element,
	{ from, to }: { from: DOMRect; to: DOMRect },
	params: { duration?: number } = {}
): AnimationConfig {
	const dx = from.left - to.left;
	const dy = from.top - to.top;
	if (Math.abs(dx) < 0.5 && Math.abs(dy) < 0.5) return { duration: 0 };
	return {
		duration: params.duration ?? 180,
		easing: cubicOut,
		css: (_t, u) => `transform: translate(${u * dx}px, ${u * dy}px);`
	};
}
