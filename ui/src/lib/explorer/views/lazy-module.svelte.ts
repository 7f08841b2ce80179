// A module loaded on first use whose arrival is reactive, so what read it before it came reads it again.
export class LazyModule<M> {
	current = $state.raw<M | null>(null);
	#loading: Promise<M> | null = null;
	readonly #load: () => Promise<M>;

	constructor(load: () => Promise<M>) {
		this.#load = load;
	}

	load(): Promise<M> {
		this.#loading ??= this.#load().then(
			(module) => (this.current = module),
			(error: unknown) => {
				this.#loading = null;
				throw error;
			}
		);
		return this.#loading;
	}

	/** The module when it is here; otherwise starts loading it and answers null. */
	get(): M | null {
		if (!this.current) void this.load().catch(() => {});
		return this.current;
	}
}
