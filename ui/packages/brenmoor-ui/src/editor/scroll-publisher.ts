export const CODE_EDITOR_SCROLL_SETTLE_MS = 100;

/** Publishes the last scroll offset once scrolling has been still for `delay` ms. */
export function createSettledScrollPublisher(publish: (offset: number) => void, delay = CODE_EDITOR_SCROLL_SETTLE_MS) {
	let timer: ReturnType<typeof setTimeout> | null = null;
	let pending: number | null = null;
	const fire = () => {
		timer = null;
		if (pending === null) return;
		const offset = pending;
		pending = null;
		publish(offset);
	};
	return {
		record(offset: number) {
			pending = offset;
			if (timer) clearTimeout(timer);
			timer = setTimeout(fire, delay);
		},
		flush() {
			if (timer) clearTimeout(timer);
			fire();
		},
		cancel() {
			if (timer) clearTimeout(timer);
			timer = null;
			pending = null;
		}
	};
}
