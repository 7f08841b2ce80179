/** jsdom has no Web Animations; Svelte transitions need element.animate, its animations element.getAnimations. */
export function stubAnimations(): void {
	if (typeof Element.prototype.getAnimations !== 'function') Element.prototype.getAnimations = () => [];
	if (typeof Element.prototype.animate === 'function') return;
	Element.prototype.animate = function () {
		const animation = {
			onfinish: null as null | (() => void),
			oncancel: null,
			currentTime: 0,
			playState: 'finished',
			finished: Promise.resolve(),
			cancel() {},
			finish() {},
			play() {},
			pause() {},
			reverse() {},
			addEventListener() {},
			removeEventListener() {}
		};
		queueMicrotask(() => animation.onfinish?.());
		return animation as unknown as Animation;
	};
}
