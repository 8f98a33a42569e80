# ChaCha20_ctr32_vmx: the ChaCha20 keystream with AltiVec, four blocks per
# 256-byte step. Vector x_i holds state word i of the four blocks, one
# block per word lane, so the rounds run as in the integer form; a 4x4
# transpose, merged with the byte swap to little-endian words, then turns
# the lanes back into blocks. Inputs below 256 bytes and the remainder go
# through ChaCha20_ctr32_int. in and out may be at any alignment: in is
# read through lvsl/vperm, a misaligned out is written as aligned vectors
# merged with vsel, with byte stores at both ends so that nothing outside
# it is touched.
#
# void ChaCha20_ctr32_vmx(unsigned char* out, const unsigned char* in,
#                         size_t len, const uint32_t key[8],
#                         const uint32_t counter[4])
# r3 out, r4 in, r5 len, r6 key, r7 counter (32-bit SysV ABI).

	.machine "7450"
	.text

# Frame: back chain, LR save word of callees, VRSAVE, then the four state
# rows (constants, key words 0-3, key words 4-7, counter and nonce) and the
# non-volatile vector registers v20-v31.
	.set FRAME, 288
	.set SAVED_VRSAVE, 8
	.set ROWS, 16
	.set VSAVE, 80

# One quarter round on four columns at once: x_a += x_b, x_d ^= x_a,
# x_d <<<= 16 and so on; v16-v19 hold the rotation counts 16, 12, 8, 7.
	.macro QUARTER4 a0,b0,c0,d0, a1,b1,c1,d1, a2,b2,c2,d2, a3,b3,c3,d3
	vadduwm %v\a0,%v\a0,%v\b0
	vadduwm %v\a1,%v\a1,%v\b1
	vadduwm %v\a2,%v\a2,%v\b2
	vadduwm %v\a3,%v\a3,%v\b3
	vxor %v\d0,%v\d0,%v\a0
	vxor %v\d1,%v\d1,%v\a1
	vxor %v\d2,%v\d2,%v\a2
	vxor %v\d3,%v\d3,%v\a3
	vrlw %v\d0,%v\d0,%v16
	vrlw %v\d1,%v\d1,%v16
	vrlw %v\d2,%v\d2,%v16
	vrlw %v\d3,%v\d3,%v16
	vadduwm %v\c0,%v\c0,%v\d0
	vadduwm %v\c1,%v\c1,%v\d1
	vadduwm %v\c2,%v\c2,%v\d2
	vadduwm %v\c3,%v\c3,%v\d3
	vxor %v\b0,%v\b0,%v\c0
	vxor %v\b1,%v\b1,%v\c1
	vxor %v\b2,%v\b2,%v\c2
	vxor %v\b3,%v\b3,%v\c3
	vrlw %v\b0,%v\b0,%v17
	vrlw %v\b1,%v\b1,%v17
	vrlw %v\b2,%v\b2,%v17
	vrlw %v\b3,%v\b3,%v17
	vadduwm %v\a0,%v\a0,%v\b0
	vadduwm %v\a1,%v\a1,%v\b1
	vadduwm %v\a2,%v\a2,%v\b2
	vadduwm %v\a3,%v\a3,%v\b3
	vxor %v\d0,%v\d0,%v\a0
	vxor %v\d1,%v\d1,%v\a1
	vxor %v\d2,%v\d2,%v\a2
	vxor %v\d3,%v\d3,%v\a3
	vrlw %v\d0,%v\d0,%v18
	vrlw %v\d1,%v\d1,%v18
	vrlw %v\d2,%v\d2,%v18
	vrlw %v\d3,%v\d3,%v18
	vadduwm %v\c0,%v\c0,%v\d0
	vadduwm %v\c1,%v\c1,%v\d1
	vadduwm %v\c2,%v\c2,%v\d2
	vadduwm %v\c3,%v\c3,%v\d3
	vxor %v\b0,%v\b0,%v\c0
	vxor %v\b1,%v\b1,%v\c1
	vxor %v\b2,%v\b2,%v\c2
	vxor %v\b3,%v\b3,%v\c3
	vrlw %v\b0,%v\b0,%v19
	vrlw %v\b1,%v\b1,%v19
	vrlw %v\b2,%v\b2,%v19
	vrlw %v\b3,%v\b3,%v19
	.endm

# x_first .. x_first+3 = the four words of the state row in vector
# register row, each splatted over the lanes (plain register numbers, so
# that they can be computed).
	.macro SPLAT_ROW first, row
	vspltw \first,\row,0
	vspltw \first+1,\row,1
	vspltw \first+2,\row,2
	vspltw \first+3,\row,3
	.endm

# x_first .. x_first+3 += the splatted words of the state row in row.
	.macro ADD_ROW first, row
	vspltw 23,\row,0
	vadduwm \first,\first,23
	vspltw 23,\row,1
	vadduwm \first+1,\first+1,23
	vspltw 23,\row,2
	vadduwm \first+2,\first+2,23
	vspltw 23,\row,3
	vadduwm \first+3,\first+3,23
	.endm

# Four word vectors a, b, c, d (state words 4g to 4g+3 of the four blocks)
# become the 16 bytes of words 4g to 4g+3 of block 0, 1, 2 and 3, in a,
# b, c and d; v20 and v21 merge the transpose with the byte swap.
	.macro TRANSPOSE a,b,c,d
	vmrghw %v16,%v\a,%v\c
	vmrghw %v17,%v\b,%v\d
	vmrglw %v\a,%v\a,%v\c
	vmrglw %v\b,%v\b,%v\d
	vperm %v\c,%v\a,%v\b,%v20
	vperm %v\d,%v\a,%v\b,%v21
	vperm %v\a,%v16,%v17,%v20
	vperm %v\b,%v16,%v17,%v21
	.endm

# XORs the input vector at in + 16 j into %v\reg; msq holds the aligned
# quadword with its first byte, lsq receives the one at in + offset.
	.macro XOR_IN reg, msq, lsq, offset
	li %r9,\offset
	lvx %v\lsq,%r9,%r4
	vperm %v29,%v\msq,%v\lsq,%v24
	vxor %v\reg,%v\reg,%v29
	.endm

	.macro STORE_ALIGNED reg, offset
	li %r9,\offset
	stvx %v\reg,%r9,%r3
	.endm

# The aligned quadword at out + offset: the head of %v\reg rotated into
# place (in %v\cur), its first bytes from the previous one (in %v\prev).
	.macro STORE_MERGED reg, cur, prev, offset
	vperm %v\cur,%v\reg,%v\reg,%v25
	vsel %v23,%v\cur,%v\prev,%v26
	li %r9,\offset
	stvx %v23,%r9,%r3
	.endm

	.globl ChaCha20_ctr32_vmx
	.hidden ChaCha20_ctr32_vmx
	.type ChaCha20_ctr32_vmx,@function
	.align 4
ChaCha20_ctr32_vmx:
	cmplwi %r5,256
	bge .Lvector
	b ChaCha20_ctr32_int
.Lvector:

	mflr %r0
	stwu %r1,-FRAME(%r1)
	stw %r0,FRAME+4(%r1)
	mfspr %r0,256
	stw %r0,SAVED_VRSAVE(%r1)
	li %r0,-1
	mtspr 256,%r0
	li %r9,VSAVE
	.irp n,20,21,22,23,24,25,26,27,28,29,30,31
	stvx %v\n,%r9,%r1
	addi %r9,%r9,16
	.endr

	# The state rows: "expand 32-byte k", the key, counter and nonce.
	lis %r9,0x6170
	ori %r9,%r9,0x7865
	stw %r9,ROWS+0(%r1)
	lis %r9,0x3320
	ori %r9,%r9,0x646e
	stw %r9,ROWS+4(%r1)
	lis %r9,0x7962
	ori %r9,%r9,0x2d32
	stw %r9,ROWS+8(%r1)
	lis %r9,0x6b20
	ori %r9,%r9,0x6574
	stw %r9,ROWS+12(%r1)
	.irp n,0,4,8,12,16,20,24,28
	lwz %r9,\n(%r6)
	stw %r9,ROWS+16+\n(%r1)
	.endr
	.irp n,0,4,8,12
	lwz %r9,\n(%r7)
	stw %r9,ROWS+48+\n(%r1)
	.endr

	bcl 20,31,.Lhere
.Lhere:
	mflr %r12
	addi %r12,%r12,.Lconstants-.Lhere
	lvx %v20,0,%r12
	li %r9,16
	lvx %v21,%r9,%r12
	li %r9,32
	lvx %v22,%r9,%r12

	lvsl %v24,0,%r4
	lvsr %v25,0,%r3
	vspltisb %v27,-1
	vxor %v28,%v28,%v28
	vperm %v26,%v27,%v28,%v25	# 0xff in the bytes before out's offset
	srwi %r8,%r5,8

.Lstep:
	li %r9,ROWS
	lvx %v16,%r9,%r1
	li %r9,ROWS+16
	lvx %v17,%r9,%r1
	li %r9,ROWS+32
	lvx %v18,%r9,%r1
	li %r9,ROWS+48
	lvx %v19,%r9,%r1
	SPLAT_ROW 0,16
	SPLAT_ROW 4,17
	SPLAT_ROW 8,18
	SPLAT_ROW 12,19
	vadduwm %v12,%v12,%v22		# block counters +0, +1, +2, +3
	vspltisw %v16,-16		# vrlw uses the low five bits: 16
	vspltisw %v17,12
	vspltisw %v18,8
	vspltisw %v19,7
	li %r9,10
	mtctr %r9
.Ldouble_round:
	QUARTER4 0,4,8,12, 1,5,9,13, 2,6,10,14, 3,7,11,15
	QUARTER4 0,5,10,15, 1,6,11,12, 2,7,8,13, 3,4,9,14
	bdnz .Ldouble_round

	li %r9,ROWS
	lvx %v16,%r9,%r1
	li %r9,ROWS+16
	lvx %v17,%r9,%r1
	li %r9,ROWS+32
	lvx %v18,%r9,%r1
	li %r9,ROWS+48
	lvx %v19,%r9,%r1
	ADD_ROW 0,16
	ADD_ROW 4,17
	ADD_ROW 8,18
	vspltw %v23,%v19,0
	vadduwm %v23,%v23,%v22		# the four blocks' counters
	vadduwm %v12,%v12,%v23
	vspltw %v23,%v19,1
	vadduwm %v13,%v13,%v23
	vspltw %v23,%v19,2
	vadduwm %v14,%v14,%v23
	vspltw %v23,%v19,3
	vadduwm %v15,%v15,%v23

	TRANSPOSE 0,1,2,3
	TRANSPOSE 4,5,6,7
	TRANSPOSE 8,9,10,11
	TRANSPOSE 12,13,14,15

	# Output order in memory: block 0 words 0-15, block 1, ... Block b's
	# words 4g to 4g+3 are in v(4g + b).
	lvx %v27,0,%r4
	XOR_IN 0,27,28,16
	XOR_IN 4,28,27,32
	XOR_IN 8,27,28,48
	XOR_IN 12,28,27,64
	XOR_IN 1,27,28,80
	XOR_IN 5,28,27,96
	XOR_IN 9,27,28,112
	XOR_IN 13,28,27,128
	XOR_IN 2,27,28,144
	XOR_IN 6,28,27,160
	XOR_IN 10,27,28,176
	XOR_IN 14,28,27,192
	XOR_IN 3,27,28,208
	XOR_IN 7,28,27,224
	XOR_IN 11,27,28,240
	XOR_IN 15,28,27,255		# the last quadword, not past it

	andi. %r9,%r3,15
	bne .Lmisaligned
	li %r9,0
	stvx %v0,%r9,%r3
	STORE_ALIGNED 4,16
	STORE_ALIGNED 8,32
	STORE_ALIGNED 12,48
	STORE_ALIGNED 1,64
	STORE_ALIGNED 5,80
	STORE_ALIGNED 9,96
	STORE_ALIGNED 13,112
	STORE_ALIGNED 2,128
	STORE_ALIGNED 6,144
	STORE_ALIGNED 10,160
	STORE_ALIGNED 14,176
	STORE_ALIGNED 3,192
	STORE_ALIGNED 7,208
	STORE_ALIGNED 11,224
	STORE_ALIGNED 15,240
	b .Lnext

.Lmisaligned:
	# The partial quadword at the start, byte by byte.
	vperm %v30,%v0,%v0,%v25
	mr %r10,%r3
1:	stvebx %v30,0,%r10
	addi %r10,%r10,1
	andi. %r11,%r10,15
	bne 1b
	STORE_MERGED 4,31,30,16
	STORE_MERGED 8,30,31,32
	STORE_MERGED 12,31,30,48
	STORE_MERGED 1,30,31,64
	STORE_MERGED 5,31,30,80
	STORE_MERGED 9,30,31,96
	STORE_MERGED 13,31,30,112
	STORE_MERGED 2,30,31,128
	STORE_MERGED 6,31,30,144
	STORE_MERGED 10,30,31,160
	STORE_MERGED 14,31,30,176
	STORE_MERGED 3,30,31,192
	STORE_MERGED 7,31,30,208
	STORE_MERGED 11,30,31,224
	STORE_MERGED 15,31,30,240
	# The partial quadword at the end, from the last rotated vector (v31).
	addi %r11,%r3,256
	clrrwi %r10,%r11,4
2:	stvebx %v31,0,%r10
	addi %r10,%r10,1
	cmplw %r10,%r11
	blt 2b

.Lnext:
	addi %r3,%r3,256
	addi %r4,%r4,256
	lwz %r9,ROWS+48(%r1)
	addi %r9,%r9,4
	stw %r9,ROWS+48(%r1)
	addic. %r8,%r8,-1
	bne .Lstep

	# The remainder, with the counter row advanced past the steps.
	clrlwi. %r5,%r5,24
	beq .Lreturn
	addi %r7,%r1,ROWS+48
	bl ChaCha20_ctr32_int

.Lreturn:
	# The rows held the key: wipe them.
	vxor %v0,%v0,%v0
	li %r9,ROWS
	stvx %v0,%r9,%r1
	li %r9,ROWS+16
	stvx %v0,%r9,%r1
	li %r9,ROWS+32
	stvx %v0,%r9,%r1
	li %r9,ROWS+48
	stvx %v0,%r9,%r1
	li %r9,VSAVE
	.irp n,20,21,22,23,24,25,26,27,28,29,30,31
	lvx %v\n,%r9,%r1
	addi %r9,%r9,16
	.endr
	lwz %r0,SAVED_VRSAVE(%r1)
	mtspr 256,%r0
	lwz %r0,FRAME+4(%r1)
	mtlr %r0
	addi %r1,%r1,FRAME
	blr

	.align 4
.Lconstants:
	# Transpose with byte swap: words 0 and 1 of the two merged halves.
	.byte 3,2,1,0, 19,18,17,16, 7,6,5,4, 23,22,21,20
	.byte 11,10,9,8, 27,26,25,24, 15,14,13,12, 31,30,29,28
	# Lane offsets of the block counter.
	.long 0,1,2,3
	.size ChaCha20_ctr32_vmx,.-ChaCha20_ctr32_vmx

	.section .note.GNU-stack,"",@progbits
