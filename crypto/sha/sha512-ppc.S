/*
 * sha512_block_ppc (state of 8 64-bit words, input, number of 128-byte
 * blocks): the SHA-512 compression for 32-bit big-endian PowerPC (SysV
 * ABI), with every 64-bit value held as a pair of 32-bit halves.
 *
 * The working words a..h live in the register pairs r14/r15 .. r28/r29
 * (high half first) and are renamed by the macro arguments; the message
 * schedule is a ring of 16 words on the stack. 64-bit additions are
 * addc/adde pairs, so nothing that touches the carry may come between the
 * two halves of one addition.
 */

#define STATE	3
#define INP	4
#define NUM	5
#define KTAB	6	/* constants of the current 16 rounds */
#define T0	0
#define T1	7
#define T2	8
#define T3	9
#define T4	10
#define T5	11
#define T6	12
#define T7	30
#define HI(i)	(14 + 2 * (i))	/* working word number i, high half */
#define LO(i)	(15 + 2 * (i))
#define WS(i)	(16 + 8 * ((i) & 15))	/* schedule word i on the stack */

#define FRAME	224
#define SAVE	144	/* r14..r31 */

/* (dh, dl) = (sh, sl) rotated right by n, 0 < n < 32. A rotation by 32 + n
 * is the same with the halves of the source exchanged. */
.macro ROTR dh, dl, sh, sl, n
	srwi	\dh, \sh, \n
	srwi	\dl, \sl, \n
	rlwimi	\dh, \sl, 32 - \n, 0, \n - 1
	rlwimi	\dl, \sh, 32 - \n, 0, \n - 1
.endm

/* (dh, dl) = (sh, sl) shifted right by n, 0 < n < 32. */
.macro SHR dh, dl, sh, sl, n
	srwi	\dl, \sl, \n
	rlwimi	\dl, \sh, 32 - \n, 0, \n - 1
	srwi	\dh, \sh, \n
.endm

.macro ADD64 dh, dl, sh, sl
	addc	\dl, \dl, \sl
	adde	\dh, \dh, \sh
.endm

.macro XOR64 dh, dl, sh, sl
	xor	\dh, \dh, \sh
	xor	\dl, \dl, \sl
.endm

/* One round; (T0, T1) holds W[i]. */
.macro ROUND p, a, b, c, d, e, f, g, h
	ADD64	HI(\h), LO(\h), T0, T1
	lwz	T0, 8*\p(KTAB)
	lwz	T1, 8*\p+4(KTAB)
	ADD64	HI(\h), LO(\h), T0, T1
	ROTR	T0, T1, HI(\e), LO(\e), 14
	ROTR	T2, T3, HI(\e), LO(\e), 18
	XOR64	T0, T1, T2, T3
	ROTR	T2, T3, LO(\e), HI(\e), 9	/* by 41 */
	XOR64	T0, T1, T2, T3			/* Sigma1(e) */
	ADD64	HI(\h), LO(\h), T0, T1
	xor	T0, HI(\f), HI(\g)
	xor	T1, LO(\f), LO(\g)
	and	T0, T0, HI(\e)
	and	T1, T1, LO(\e)
	xor	T0, T0, HI(\g)
	xor	T1, T1, LO(\g)			/* Ch(e, f, g) */
	ADD64	HI(\h), LO(\h), T0, T1		/* h = T1 */
	ADD64	HI(\d), LO(\d), HI(\h), LO(\h)
	ROTR	T0, T1, HI(\a), LO(\a), 28
	ROTR	T2, T3, LO(\a), HI(\a), 2	/* by 34 */
	XOR64	T0, T1, T2, T3
	ROTR	T2, T3, LO(\a), HI(\a), 7	/* by 39 */
	XOR64	T0, T1, T2, T3			/* Sigma0(a) */
	ADD64	HI(\h), LO(\h), T0, T1
	or	T0, HI(\a), HI(\b)
	or	T1, LO(\a), LO(\b)
	and	T2, HI(\a), HI(\b)
	and	T3, LO(\a), LO(\b)
	and	T0, T0, HI(\c)
	and	T1, T1, LO(\c)
	or	T0, T0, T2
	or	T1, T1, T3			/* Maj(a, b, c) */
	ADD64	HI(\h), LO(\h), T0, T1		/* h = T1 + T2 */
.endm

/* Rounds 0..15 take their words from the input. */
.macro ROUND_00_15 p, a, b, c, d, e, f, g, h
	lwz	T0, 8*\p(INP)
	lwz	T1, 8*\p+4(INP)
	stw	T0, WS(\p)(1)
	stw	T1, WS(\p)+4(1)
	ROUND	\p, \a, \b, \c, \d, \e, \f, \g, \h
.endm

/* Rounds 16..79: W[i] = sigma1(W[i-2]) + W[i-7] + sigma0(W[i-15]) + W[i-16]. */
.macro ROUND_16_79 p, a, b, c, d, e, f, g, h
	lwz	T4, WS(\p + 1)(1)
	lwz	T5, WS(\p + 1)+4(1)
	ROTR	T0, T1, T4, T5, 1
	ROTR	T2, T3, T4, T5, 8
	XOR64	T0, T1, T2, T3
	SHR	T2, T3, T4, T5, 7
	XOR64	T0, T1, T2, T3			/* sigma0 */
	lwz	T4, WS(\p)(1)
	lwz	T5, WS(\p)+4(1)
	ADD64	T0, T1, T4, T5
	lwz	T4, WS(\p + 9)(1)
	lwz	T5, WS(\p + 9)+4(1)
	ADD64	T0, T1, T4, T5
	lwz	T4, WS(\p + 14)(1)
	lwz	T5, WS(\p + 14)+4(1)
	ROTR	T2, T3, T4, T5, 19
	ROTR	T6, T7, T5, T4, 29		/* by 61 */
	XOR64	T2, T3, T6, T7
	SHR	T6, T7, T4, T5, 6
	XOR64	T2, T3, T6, T7			/* sigma1 */
	ADD64	T0, T1, T2, T3
	stw	T0, WS(\p)(1)
	stw	T1, WS(\p)+4(1)
	ROUND	\p, \a, \b, \c, \d, \e, \f, \g, \h
.endm

/* Sixteen rounds of one kind, the names turning by one each round. */
.macro SIXTEEN kind
	\kind	0, 0, 1, 2, 3, 4, 5, 6, 7
	\kind	1, 7, 0, 1, 2, 3, 4, 5, 6
	\kind	2, 6, 7, 0, 1, 2, 3, 4, 5
	\kind	3, 5, 6, 7, 0, 1, 2, 3, 4
	\kind	4, 4, 5, 6, 7, 0, 1, 2, 3
	\kind	5, 3, 4, 5, 6, 7, 0, 1, 2
	\kind	6, 2, 3, 4, 5, 6, 7, 0, 1
	\kind	7, 1, 2, 3, 4, 5, 6, 7, 0
	\kind	8, 0, 1, 2, 3, 4, 5, 6, 7
	\kind	9, 7, 0, 1, 2, 3, 4, 5, 6
	\kind	10, 6, 7, 0, 1, 2, 3, 4, 5
	\kind	11, 5, 6, 7, 0, 1, 2, 3, 4
	\kind	12, 4, 5, 6, 7, 0, 1, 2, 3
	\kind	13, 3, 4, 5, 6, 7, 0, 1, 2
	\kind	14, 2, 3, 4, 5, 6, 7, 0, 1
	\kind	15, 1, 2, 3, 4, 5, 6, 7, 0
.endm

	.text
	.align	4
	.globl	sha512_block_ppc
	.hidden	sha512_block_ppc
	.type	sha512_block_ppc, @function
sha512_block_ppc:
	cmpwi	NUM, 0
	beqlr
	stwu	1, -FRAME(1)
	mflr	0
	stw	0, FRAME+4(1)
	stmw	14, SAVE(1)
	.irp	i, 0, 1, 2, 3, 4, 5, 6, 7
	lwz	HI(\i), 8*\i(STATE)
	lwz	LO(\i), 8*\i+4(STATE)
	.endr

.Lblock:
	bcl	20, 31, .Lhere
.Lhere:
	mflr	KTAB
	addis	KTAB, KTAB, (.LK512 - .Lhere)@ha
	addi	KTAB, KTAB, (.LK512 - .Lhere)@l
	SIXTEEN	ROUND_00_15
	li	T1, 4
	mtctr	T1
.Lrounds:
	addi	KTAB, KTAB, 128
	SIXTEEN	ROUND_16_79
	bdnz	.Lrounds

	.irp	i, 0, 1, 2, 3, 4, 5, 6, 7
	lwz	T0, 8*\i(STATE)
	lwz	T1, 8*\i+4(STATE)
	ADD64	HI(\i), LO(\i), T0, T1
	stw	HI(\i), 8*\i(STATE)
	stw	LO(\i), 8*\i+4(STATE)
	.endr
	addi	INP, INP, 128
	addic.	NUM, NUM, -1
	bne	.Lblock

	/* The schedule is derived from the message: leave none of it behind. */
	li	T0, 0
	.irp	i, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	stw	T0, WS(\i)(1)
	stw	T0, WS(\i)+4(1)
	.endr
	lmw	14, SAVE(1)
	lwz	0, FRAME+4(1)
	mtlr	0
	addi	1, 1, FRAME
	blr

	.align	4
.LK512:
	.long	0x428a2f98, 0xd728ae22
	.long	0x71374491, 0x23ef65cd
	.long	0xb5c0fbcf, 0xec4d3b2f
	.long	0xe9b5dba5, 0x8189dbbc
	.long	0x3956c25b, 0xf348b538
	.long	0x59f111f1, 0xb605d019
	.long	0x923f82a4, 0xaf194f9b
	.long	0xab1c5ed5, 0xda6d8118
	.long	0xd807aa98, 0xa3030242
	.long	0x12835b01, 0x45706fbe
	.long	0x243185be, 0x4ee4b28c
	.long	0x550c7dc3, 0xd5ffb4e2
	.long	0x72be5d74, 0xf27b896f
	.long	0x80deb1fe, 0x3b1696b1
	.long	0x9bdc06a7, 0x25c71235
	.long	0xc19bf174, 0xcf692694
	.long	0xe49b69c1, 0x9ef14ad2
	.long	0xefbe4786, 0x384f25e3
	.long	0x0fc19dc6, 0x8b8cd5b5
	.long	0x240ca1cc, 0x77ac9c65
	.long	0x2de92c6f, 0x592b0275
	.long	0x4a7484aa, 0x6ea6e483
	.long	0x5cb0a9dc, 0xbd41fbd4
	.long	0x76f988da, 0x831153b5
	.long	0x983e5152, 0xee66dfab
	.long	0xa831c66d, 0x2db43210
	.long	0xb00327c8, 0x98fb213f
	.long	0xbf597fc7, 0xbeef0ee4
	.long	0xc6e00bf3, 0x3da88fc2
	.long	0xd5a79147, 0x930aa725
	.long	0x06ca6351, 0xe003826f
	.long	0x14292967, 0x0a0e6e70
	.long	0x27b70a85, 0x46d22ffc
	.long	0x2e1b2138, 0x5c26c926
	.long	0x4d2c6dfc, 0x5ac42aed
	.long	0x53380d13, 0x9d95b3df
	.long	0x650a7354, 0x8baf63de
	.long	0x766a0abb, 0x3c77b2a8
	.long	0x81c2c92e, 0x47edaee6
	.long	0x92722c85, 0x1482353b
	.long	0xa2bfe8a1, 0x4cf10364
	.long	0xa81a664b, 0xbc423001
	.long	0xc24b8b70, 0xd0f89791
	.long	0xc76c51a3, 0x0654be30
	.long	0xd192e819, 0xd6ef5218
	.long	0xd6990624, 0x5565a910
	.long	0xf40e3585, 0x5771202a
	.long	0x106aa070, 0x32bbd1b8
	.long	0x19a4c116, 0xb8d2d0c8
	.long	0x1e376c08, 0x5141ab53
	.long	0x2748774c, 0xdf8eeb99
	.long	0x34b0bcb5, 0xe19b48a8
	.long	0x391c0cb3, 0xc5c95a63
	.long	0x4ed8aa4a, 0xe3418acb
	.long	0x5b9cca4f, 0x7763e373
	.long	0x682e6ff3, 0xd6b2b8a3
	.long	0x748f82ee, 0x5defb2fc
	.long	0x78a5636f, 0x43172f60
	.long	0x84c87814, 0xa1f0ab72
	.long	0x8cc70208, 0x1a6439ec
	.long	0x90befffa, 0x23631e28
	.long	0xa4506ceb, 0xde82bde9
	.long	0xbef9a3f7, 0xb2c67915
	.long	0xc67178f2, 0xe372532b
	.long	0xca273ece, 0xea26619c
	.long	0xd186b8c7, 0x21c0c207
	.long	0xeada7dd6, 0xcde0eb1e
	.long	0xf57d4f7f, 0xee6ed178
	.long	0x06f067aa, 0x72176fba
	.long	0x0a637dc5, 0xa2c898a6
	.long	0x113f9804, 0xbef90dae
	.long	0x1b710b35, 0x131c471b
	.long	0x28db77f5, 0x23047d84
	.long	0x32caab7b, 0x40c72493
	.long	0x3c9ebe0a, 0x15c9bebc
	.long	0x431d67c4, 0x9c100d4c
	.long	0x4cc5d4be, 0xcb3e42b6
	.long	0x597f299c, 0xfc657e2a
	.long	0x5fcb6fab, 0x3ad6faec
	.long	0x6c44198c, 0x4a475817
	.size	sha512_block_ppc, . - sha512_block_ppc

	.section .note.GNU-stack, "", @progbits
